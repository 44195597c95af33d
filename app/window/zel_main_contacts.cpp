// The contact pages of the settings window: each loads its list in a worker when it is opened, under the wait
// overlay of the window's content.

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "app/erp/erp_settings.h"
#include "app/pagejobs/zel_contactlists.h"
#include "app/window/zel_contactfilter.h"
#include "app/window/zel_contactgroups.h"
#include "app/window/zel_data.h"
#include "app/window/zel_main.h"
#include "ui/rpcthread/zel_rpcsimplethread.h"
#include "ui/zel_lang.h"
#include "ui/zel_pagecontrol.h"

namespace {

// What a worker hands to its terminate handler. A cancelled worker may still be running when the handler does, so
// the worker publishes its result only whole, under the lock.
template <class T>
class TJobResult {
public:
    void Publish(T value) {
        const std::lock_guard lock(lock_);
        value_ = std::move(value);
    }
    [[nodiscard]] std::optional<T> Take() {
        const std::lock_guard lock(lock_);
        return std::exchange(value_, std::nullopt);
    }

private:
    std::mutex lock_;
    std::optional<T> value_;
};

} // namespace

void TZelMain::PageChanging(int index) {
    QWidget* page = pageControl_->widget(index);
    if (page == contactFilterPage_) {
        LoadKrvData();
    } else if (page == contactGroupPage_) {
        ApplyRpcClientSettings();
        UpdateGroups();
    }
}

void TZelMain::LoadKrvData() {
    const TErpConnectionSettings erp = ErpConnectionSettings(GatherSettings().Database, ZelData->Deployment().CaFile);
    auto result = std::make_shared<TJobResult<TZelKrvData>>();
    auto thread = TZelSimpleThread::Create(this, panelMain_);
    thread->SetCaption(ZelLangText("TZelMain.LoadKrvDataCaption", "KRV Daten werden geladen"));
    thread->SetDetail(ZelLangText("TZelMain.LoadKrvDataStatus", "Die KRV Daten werden geladen, bitte warten..."));
    thread->SetShowProgress(true);
    thread->SetMax(100);
    thread->SetPosition(50);
    thread->SetOnExecute([erp, result](TZelJobProgress& job) {
        TZelKrvData names;
        try {
            LoadKrvDataExecute(erp, job, names);
        } catch (...) {
            // What was read before the failure is shown.
            result->Publish(std::move(names));
            throw;
        }
        result->Publish(std::move(names));
    });
    thread->SetOnTerminate([this, result](TZelSimpleThread& /*thread*/, bool /*success*/) {
        const TZelKrvData names = result->Take().value_or(TZelKrvData{});
        contactFilter_->FillTree(names.CustomerGroupNames, names.CustomerCategoryNames);
    });
    thread->SetOnException([](TZelSimpleThread& /*thread*/, const TZelSimpleThreadProgress& /*progress*/,
                              const std::exception_ptr& exception) {
        ShowJobError("TZelMain.LoadKrvDataCaption", "KRV Daten werden geladen", "TZelMain.LoadKrvDataError1",
                     "Die KRV Daten konnten nicht geladen werden!", "TZelMain.LoadKrvDataError2", exception);
    });
    thread->Resume();
}

void TZelMain::UpdateGroups() {
    auto result = std::make_shared<TJobResult<TRpcGroupList>>();
    auto thread = TZelRpcSimpleThread::Create(this, panelMain_, pool_);
    thread->SetMax(100);
    thread->SetPosition(50);
    thread->SetOnExecute(
        [result](TZelJobProgress& job, TZelRpcClient& client) { result->Publish(UpdateGroupsExecute(job, client)); });
    thread->SetOnTerminate([this, result](TZelSimpleThread& /*thread*/, bool success) {
        const std::optional<TRpcGroupList> groups = result->Take();
        contactGroupPage_->FillTree(success && groups ? &*groups : nullptr);
    });
    thread->SetOnException([](TZelSimpleThread& /*thread*/, const TZelSimpleThreadProgress& /*progress*/,
                              const std::exception_ptr& exception) {
        ShowJobError("TZelMain.UpdateGroupsCaption", "Gruppen aktualisieren", "TZelMain.UpdateGroupsError1",
                     "Fehler beim Aktualisieren der Gruppen aufgetreten!", "TZelMain.UpdateGroupsError2", exception);
    });
    thread->Resume();
}
