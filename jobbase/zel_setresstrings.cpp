#include "jobbase/zel_setresstrings.h"

#include <map>
#include <mutex>
#include <utility>

#include "foundation/ansi.h"
#include "jobbase/zel_lang.h"

namespace {

struct TNamedText {
    const char* Name;
    const char* German; // UTF-8 here, Windows-1252 in the table
};

struct TGroup {
    const char* Prefix; // after "TZelData."
    std::vector<TNamedText> Texts;
};

// The program's dialog texts. A language without these keys keeps them as they are.
const std::vector<TGroup>& DialogGroups() {
    static const std::vector<TGroup> groups = {
        {"strSZelFontDlg",
         {{"SampleText", "AaBbYyZz"},
          {"SampleLabel", "Beispiel"},
          {"NewFontExist", "Die Schriftart „%s“ ist bereits vorhanden."},
          {"NewFontLabel", "Name der neuen Schriftart:"},
          {"NewFontCaption", "Neue Schriftart"},
          {"NewFontName", "Neue Schriftart"},
          {"CharsetBaltic", "Baltisch"},
          {"CharsetMac", "Mac"},
          {"CharsetRussian", "Kyrillisch"},
          {"CharsetEastEurope", "Mitteleuropäisch"},
          {"CharsetThai", "Thailändisch"},
          {"CharsetVietnamese", "Vietnamesisch"},
          {"CharsetTurkish", "Türkisch"},
          {"CharsetGreek", "Griechisch"},
          {"CharsetArabic", "Arabisch"},
          {"CharsetHebrew", "Hebräisch"},
          {"CharsetJohab", "Koreanisch (Johab)"},
          {"CharsetOEM", "OEM"},
          {"CharsetChineseBig5", "Chinesisch (traditionell)"},
          {"CharsetGb2312", "Chinesisch (vereinfacht)"},
          {"CharsetHangeul", "Koreanisch"},
          {"CharsetShiftJis", "Japanisch"},
          {"CharsetSymbol", "Symbol"},
          {"CharsetAnsi", "Westlich"},
          {"CharsetDefault", "Standard"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonOk", "OK"},
          {"ButtonDelHint", "Schriftart entfernen"},
          {"ButtonAddHint", "Schriftart hinzufügen"},
          {"ButtonStrikeoutHint", "Durchgestrichen"},
          {"ButtonUnderlineHint", "Unterstrichen"},
          {"ButtonItalicHint", "Kursiv"},
          {"ButtonBoldHint", "Fett"},
          {"Points", "Punkt"},
          {"LabelFonts", "Schriftarten:"},
          {"LabelSample", "Vorschau:"},
          {"LabelFontColor", "Farbe:"},
          {"LabelFontStyle", "Schriftschnitt:"},
          {"LabelCharset", "Zeichensatz:"},
          {"LabelFontSize", "Größe:"},
          {"LabelFontName", "Schriftart:"},
          {"Caption", "Schriftart"}}},
        {"strSZelColorDlg",
         {{"MessageText", "Geben Sie die Farbe als Hexadezimalwert ein, zum Beispiel #FF8000."},
          {"InputText", "Farbwert:"},
          {"InputCaption", "Webfarbe eingeben"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonOk", "OK"},
          {"ButtonDelHint", "Farbe entfernen"},
          {"ButtonAddHint", "Farbe hinzufügen"},
          {"LabelColors", "Farben:"},
          {"LabelWebColor", "Webfarbe:"},
          {"LabelColorModel", "Farbmodell:"},
          {"Caption", "Farbe"}}},
        {"strSZelFindDlg",
         {{"RadioButtonBackward", "&Rückwärts"},
          {"RadioButtonForward", "&Vorwärts"},
          {"CheckBoxReplaceAll", "&Alle ersetzen"},
          {"CheckBoxRegExpression", "Reguläre A&usdrücke"},
          {"CheckBoxSelectedText", "Nur im &markierten Text"},
          {"CheckBoxCursorPosition", "Ab &Cursorposition"},
          {"CheckBoxWholeWord", "Nur &ganze Wörter"},
          {"CheckBoxMatchCase", "&Groß-/Kleinschreibung beachten"},
          {"GroupBoxDirection", "Richtung"},
          {"GroupBoxOptions", "Optionen"},
          {"LabelReplaceText", "&Ersetzen durch:"},
          {"LabelFindText", "&Suchen nach:"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonReplace", "&Ersetzen"},
          {"ButtonFind", "&Suchen"},
          {"CaptionReplace", "Ersetzen"},
          {"CaptionFind", "Suchen"}}},
        {"strSZelPrintDlg",
         {{"NoPrinter", "Es ist kein Drucker eingerichtet."},
          {"IgnoreOffsetHint", "Der Rand, den der Drucker nicht bedrucken kann, wird nicht berücksichtigt."},
          {"IgnoreOffset", "Druckerrand &ignorieren"},
          {"UnitsHint", "Die Maßeinheit der Ränder"},
          {"Units", "&Einheit:"},
          {"ScaleBestFitHint", "Die Ausgabe wird so vergrößert oder verkleinert, dass sie die Seite füllt."},
          {"ScaleBestFit", "&Bestmöglich einpassen"},
          {"ScalePageHint", "Die Ausgabe wird auf die Breite der Seite eingepasst."},
          {"ScalePage", "Auf &Seitenbreite einpassen"},
          {"ScaleOriginalHint", "Die Ausgabe wird in ihrer Originalgröße gedruckt."},
          {"ScaleOriginal", "&Originalgröße"},
          {"ScaleAutomaticHint", "Die Größe der Ausgabe wird selbsttätig gewählt."},
          {"ScaleAutomatic", "&Automatisch"},
          {"ButtonCancelHint", "Nicht drucken"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonOkHint", "Mit diesen Einstellungen drucken"},
          {"ButtonOk", "&Drucken"},
          {"CollateHint",
           "Bei mehr als einer Kopie werden die Seiten sortiert ausgegeben: erst alle Seiten der "
           "ersten Kopie, dann die der zweiten."},
          {"Collate", "&Sortieren"},
          {"NumCopiesHint", "Wie oft gedruckt wird"},
          {"NumCopies", "&Anzahl:"},
          {"Copies", "Kopien"},
          {"MarginHint", "Der Abstand vom Rand des Papiers"},
          {"MarginUnten", "&Unten:"},
          {"MarginTop", "&Oben:"},
          {"MarginRight", "&Rechts:"},
          {"MarginLeft", "&Links:"},
          {"Orientation", "Ausrichtung"},
          {"OrientationLandscape", "&Querformat"},
          {"OrientationPortrait", "&Hochformat"},
          {"Margins", "Ränder"},
          {"MarginsInch", "Zoll"},
          {"MarginsMM", "Millimeter"},
          {"OrientationMargins", "Ausrichtung und Ränder"},
          {"SourceHint", "Woher der Drucker das Papier nimmt"},
          {"Source", "&Zufuhr:"},
          {"PaperSizeHint", "Das Format des Papiers"},
          {"PaperSize", "&Format:"},
          {"Paper", "Papier"},
          {"SelectionHint", "Nur die Markierung wird gedruckt."},
          {"Selection", "&Markierung"},
          {"PageNumsHint",
           "Nur die gewählten Seiten werden gedruckt. Seiten und Bereiche werden durch Kommas "
           "getrennt, zum Beispiel 1, 3, 5-12."},
          {"PageNumsTill", "bis"},
          {"PageNums", "S&eiten:"},
          {"AllPagesHint", "Alle Seiten werden gedruckt."},
          {"AllPages", "A&lle Seiten"},
          {"PrintToFileHint", "Die Ausgabe wird in eine Datei geschrieben statt auf den Drucker."},
          {"PrintToFile", "A&usgabe in eine Datei umleiten"},
          {"Comment", "Kommentar:"},
          {"Location", "Standort:"},
          {"Type", "Typ:"},
          {"State", "Status:"},
          {"PropertiesHint", "Die Einstellungen des Druckers bearbeiten"},
          {"Properties", "&Eigenschaften..."},
          {"PrintersHint", "Der Drucker, auf dem gedruckt wird"},
          {"Printers", "&Name:"},
          {"Scale", "Skalierung"},
          {"Layout", "Layout"},
          {"RangeAndPaper", "Druckbereich und Papier"},
          {"Printer", "Drucker"},
          {"Caption", "Drucken"}}},
        {"strSZelPrintStatus",
         {{"PrintingAndWaiting", "Druckt und wartet"},
          {"Ready", "Bereit"},
          {"WarningUp", "Warnung"},
          {"Waiting", "Wartet"},
          {"UserIntervention", "Eingriff nötig"},
          {"TonerLow", "Wenig Toner"},
          {"Processing", "Verarbeitet"},
          {"Printing", "Druckt"},
          {"PaperProblem", "Papierproblem"},
          {"PaperOut", "Kein Papier"},
          {"PaperJam", "Papierstau"},
          {"PagePunt", "Seite kann nicht gedruckt werden"},
          {"OutBinFull", "Ausgabefach voll"},
          {"OutOfMemory", "Zu wenig Speicher"},
          {"Offline", "Offline"},
          {"NotAvailable", "Nicht verfügbar"},
          {"NoToner", "Kein Toner"},
          {"ManualFeed", "Manuelle Zufuhr"},
          {"IOActive", "Überträgt Daten"},
          {"Initializing", "Startet"},
          {"Error", "Fehler"},
          {"DoorOpen", "Klappe offen"},
          {"Busy", "Beschäftigt"},
          {"PendingDeletion", "Wird gelöscht"},
          {"Paused", "Angehalten"}}},
        {"strSZelDirectoryDlg",
         {{"PathNotExists", "Der Ordner „%s“ existiert nicht."},
          {"CannotCreate", "Der Ordner „%s“ kann nicht angelegt werden."},
          {"Error", "Fehler"},
          {"ButtonCancelHint", "Keinen Ordner wählen"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonOkHint", "Den markierten Ordner wählen"},
          {"ButtonOk", "OK"},
          {"ButtonNewFolderHint", "Einen neuen Ordner anlegen"},
          {"ButtonNewFolder", "&Neuer Ordner"},
          {"Caption", "Ordner wählen"}}},
        {"strSZelNewFolderDlg",
         {{"CannotCreate", "Der Ordner kann nicht angelegt werden."},
          {"AlreadyExists", "Ein Ordner dieses Namens existiert bereits."},
          {"Empty", "Bitte geben Sie einen Namen ein."},
          {"InputError", "Eingabefehler"},
          {"ButtonCancelHint", "Keinen Ordner anlegen"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonOkHint", "Den Ordner anlegen"},
          {"ButtonOk", "OK"},
          {"NameHint", "Der Name des neuen Ordners"},
          {"Name", "&Name:"},
          {"Caption", "Neuer Ordner"}}},
        {"strSZelOpenSaveDlg",
         {{"FileNotExists", "Die Datei „%s“ existiert nicht."},
          {"PathNotExists", "Der Pfad „%s“ existiert nicht."},
          {"FileAllreadyExists", "Die Datei „%s“ existiert bereits. Möchten Sie sie ersetzen?"},
          {"NoFileSelected", "Es ist keine Datei gewählt."},
          {"ButtonCancelHint", "Keine Datei wählen"},
          {"NoPicture", "Keine Vorschau"},
          {"ButtonCancel", "Abbrechen"},
          {"ButtonOkSaveHint", "Die Datei unter diesem Namen speichern"},
          {"ButtonOkSave", "&Speichern"},
          {"ButtonOverwrite", "&Ersetzen"},
          {"ButtonOkOpenHint", "Die markierte Datei öffnen"},
          {"ButtonOkOpen", "Ö&ffnen"},
          {"TypeHint", "Welche Dateien gezeigt werden"},
          {"Type", "Datei&typ:"},
          {"NameHint", "Der Name der Datei"},
          {"Name", "Datei&name:"},
          {"ViewHint", "Ansicht"},
          {"NewFolderHint", "Einen neuen Ordner anlegen"},
          {"FolderUpHint", "Eine Ebene höher"},
          {"SearchInHint", "Der Ordner, dessen Inhalt gezeigt wird"},
          {"SearchIn", "Suchen &in:"},
          {"CaptionSave", "Speichern unter"},
          {"CaptionOpen", "Öffnen"}}},
        {"strSZelInputDlg", {{"Cancel", "Abbrechen"}, {"OK", "OK"}}},
        {"strSZelMessageDlg",
         {{"Help", "&Hilfe"},
          {"YesToAll", "Alle J&a"},
          {"NoToAll", "Alle N&ein"},
          {"All", "A&lle"},
          {"Ignore", "&Ignorieren"},
          {"Retry", "&Wiederholen"},
          {"Cancel", "A&bbrechen"},
          {"Abort", "&Abbrechen"},
          {"OK", "&OK"},
          {"No", "&Nein"},
          {"Yes", "&Ja"},
          {"Error", "Fehler"},
          {"Warning", "Warnung"},
          {"Confirm", "Bestätigung"},
          {"Information", "Informationen"}}},
    };
    return groups;
}

// Three dialog texts whose language default is shorter than the text the table holds.
const std::map<std::string_view, std::string_view>& ShorterDefaults() {
    static const std::map<std::string_view, std::string_view> defaults = {
        {"strSZelPrintDlgCollateHint", "Bei mehr als einer Kopie werden die Seiten sortiert ausgegeben."},
        {"strSZelPrintDlgPageNumsHint", "Nur die gewählten Seiten werden gedruckt."},
        {"strSZelPrintDlgPrintToFile", "A&usgabe in Datei umleiten"},
    };
    return defaults;
}

struct TRowData {
    std::string Key, Default, Text, Compiled;
};

struct TTable {
    std::vector<TRowData> Data;
    std::vector<TZelResStringRow> Rows;
    std::map<std::string, std::string, std::less<>> Compiled; // by library text
};

const TTable& Table() {
    static const TTable table = [] {
        TTable result;
        auto add = [&](std::string key, std::string_view german, std::string text, std::string_view compiled) {
            result.Data.push_back({std::move(key), Utf8ToAnsi(german), std::move(text), Utf8ToAnsi(compiled)});
        };
        for (const auto& group : DialogGroups()) {
            for (const auto& entry : group.Texts) {
                std::string text = std::string(group.Prefix) + entry.Name;
                const auto shorter = ShorterDefaults().find(text);
                add("TZelData." + text, shorter != ShorterDefaults().end() ? shorter->second : entry.German, text,
                    entry.German);
            }
        }
        // The date popup's and the memo editor's buttons are compiled in English.
        add("TZelData.cxSDatePopupClear", "Löschen", "cxSDatePopupClear", "Clear");
        add("TZelData.cxSDatePopupToday", "Heute", "cxSDatePopupToday", "Today");
        add("TZelData.cxSDatePopupNow", "Jetzt", "cxSDatePopupNow", "Now");
        add("TZelData.cxSDatePopupOK", "OK", "cxSDatePopupOK", "OK");
        add("TZelData.cxSDatePopupOK", "OK", "cxSBlobButtonOK", "&OK");
        add("TZelData.cxSBlobButtonCancel", "Abbrechen", "cxSBlobButtonCancel", "&Cancel");
        add("TZelData.cxSBlobButtonClose", "Schließen", "cxSBlobButtonClose", "&Close");
        add("TZelData.SimpleThreadCancelCaption", "&Abbrechen", "SimpleThreadCancelCaption", "&Abbrechen");
        for (const auto& row : result.Data) {
            result.Rows.push_back({row.Key, row.Default, row.Text});
            result.Compiled.emplace(row.Text, row.Compiled);
        }
        return result;
    }();
    return table;
}

std::mutex overridesMutex;
std::map<std::string, std::string, std::less<>> overrides;

} // namespace

const std::vector<TZelResStringRow>& ResStringRows() {
    return Table().Rows;
}

std::string GetResString(std::string_view text) {
    {
        const std::lock_guard lock(overridesMutex);
        if (const auto it = overrides.find(text); it != overrides.end()) return it->second;
    }
    const auto& compiled = Table().Compiled;
    const auto it = compiled.find(text);
    return it != compiled.end() ? it->second : std::string();
}

void SetResString(std::string_view text, std::string_view value) {
    const std::lock_guard lock(overridesMutex);
    overrides.insert_or_assign(std::string(text), std::string(value));
}

void SetResStrings() {
    for (const auto& row : ResStringRows()) SetResString(row.Text, ZelLangText(row.Key, row.Default));
}
