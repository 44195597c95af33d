// The contact pages of the settings window: each loads its list in a worker when it is opened, under the wait
// overlay of the window's content.

#include <memory>
#include <optional>
#include <utility>

#include "app/control/zel_synccontroller.h"
#include "app/erp/erp_settings.h"
#include "app/pagejobs/zel_contactlists.h"
#include "app/window/zel_contactfilter.h"
#include "app/window/zel_contactgroups.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "jobbase/zel_lang.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_pagecontrol.h"
#include "ui/zel_startjob.h"

void TZelMain::PageChanging(int index) {
    QWidget* page = pageControl_->widget(index);
    if (page == contactFilterPage_) {
        LoadKrvData();
    } else if (page == contactGroupPage_) {
        sync_->ApplyRpcClientSettings();
        UpdateGroups();
    }
}

void TZelMain::LoadKrvData() {
    const TErpConnectionSettings erp = ErpConnectionSettings(GatherSettings().Database, ZelData->Deployment().CaFile);
    StartJob(TZelSimpleThread::Create(this, panelMain_),
             TZelJob<TZelKrvData>{
                 .Caption = ZelLangText("TZelMain.LoadKrvDataCaption", "KRV Daten werden geladen"),
                 .Detail = ZelLangText("TZelMain.LoadKrvDataStatus", "Die KRV Daten werden geladen, bitte warten..."),
                 // What was read before a failure is shown.
                 .OnDone =
                     [this](bool /*success*/, std::optional<TZelKrvData> names) {
                         const TZelKrvData shown = std::move(names).value_or(TZelKrvData{});
                         contactFilter_->FillTree(shown.CustomerGroupNames, shown.CustomerCategoryNames);
                     },
                 .OnFailed =
                     [](const std::exception_ptr& exception) {
                         ShowJobError("TZelMain.LoadKrvDataCaption", "KRV Daten werden geladen",
                                      "TZelMain.LoadKrvDataError1", "Die KRV Daten konnten nicht geladen werden!",
                                      "TZelMain.LoadKrvDataError2", exception);
                     },
             },
             [erp](TZelJobProgress& job, TZelKrvData& names) { LoadKrvDataExecute(erp, job, names); });
}

void TZelMain::UpdateGroups() {
    StartJob(TZelRpcSimpleThread::Create(this, panelMain_, pool_),
             TZelJob<TRpcGroupList>{
                 .OnDone =
                     [this](bool success, const std::optional<TRpcGroupList>& groups) {
                         contactGroupPage_->FillTree(success && groups ? &*groups : nullptr);
                     },
                 .OnFailed =
                     [](const std::exception_ptr& exception) {
                         ShowJobError("TZelMain.UpdateGroupsCaption", "Gruppen aktualisieren",
                                      "TZelMain.UpdateGroupsError1",
                                      "Fehler beim Aktualisieren der Gruppen aufgetreten!",
                                      "TZelMain.UpdateGroupsError2", exception);
                     },
             },
             [](TZelJobProgress& job, TZelRpcClient& client) { return UpdateGroupsExecute(job, client); });
}
