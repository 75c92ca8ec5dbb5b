/*
 * Serves as the load and save handlers for the editor record and the last project folder. Both
 * work only while TCommonConfig's accessor holds the open key, and they return 1 outside a load or
 * save. When the key has no "EditorPrefs" value, the handler applies first-run defaults. Those
 * defaults also reset the configuration's library and macro folders and several options.
 */
#include "shell/editor_prefs.h"

#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/common_config.h"
#include "shell/logging.h"

namespace {
const QString kEditorPrefs = QStringLiteral("EditorPrefs");
const QString kLastProjectFolder = QStringLiteral("LastProjectFolder");
} // namespace

QString& LastProjectFolder() {
    // Empty until a load reads it or the program sets it.
    static QString folder;
    return folder;
}

int ReadEditorPrefs(TCommonConfig& config, TEditorPrefs& prefs) {
    try {
        const SettingsKey* key = config.Accessor();
        // Outside LoadFromRegistry or SaveToRegistry there is no open key.
        if (!key) return 1;
        // A key without the value clears the folder to empty.
        LastProjectFolder() = key->string(kLastProjectFolder).value_or(QString());
        if (!key->hasValue(kEditorPrefs)) {
            // Applying the defaults also overwrites config.LibPath, MacroPath and the options in
            // Params.
            SetDefaultEditorPrefs(config, prefs);
            return 0;
        }
        const auto bytes = key->binary(kEditorPrefs);
        // An oversized value leaves prefs untouched; a shorter one overlays only its first bytes.
        if (!bytes || bytes->size() > TEditorPrefs::Size) return 1;
        prefs.assignPrefix(*bytes);
        return 0;
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Reading the editor preferences failed:" << e.what();
        return 1;
    }
}

int WriteEditorPrefs(TCommonConfig& config, const TEditorPrefs& prefs) {
    try {
        SettingsKey* key = config.Accessor();
        if (!key) return 1;
        key->setBinary(kEditorPrefs, prefs.toBytes());
        // An empty folder is not written, so the next load reads it as empty.
        if (!LastProjectFolder().isEmpty()) key->setString(kLastProjectFolder, LastProjectFolder());
        return 0;
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Writing the editor preferences failed:" << e.what();
        return 1;
    }
}

void SetDefaultEditorPrefs(TCommonConfig& config, TEditorPrefs& prefs) {
    // Starts from a zeroed record so the unused fields are zero.
    prefs = TEditorPrefs();
    prefs.PageFormat.PaperKind = 0;
    prefs.PageFormat.Orientation = 1;
    UpdatePageFormat(prefs.PageFormat);
    prefs.Zoom = 10;
    prefs.GridVisible = 1;
    prefs.TitleBlockVisible = 0;
    // The user's folders, never the program's (an installed program cannot write there).
    config.LibPath = WithTrailingSeparator(UserLibraryFolder());
    config.MacroPath = WithTrailingSeparator(UserMacroFolder());
    // The record keeps 128 bytes; the writer cuts the text there.
    prefs.ProjectsFolder = WithTrailingSeparator(UserProjectsFolder());

    TConfigParams& p = config.Params;
    p.AutoOpenRS232 = 1;
    p.AutoMonitor = 1;
    p.AutoStatusAfterPassword = 1;
    p.AutoSendPassword = 1;
    p.SuccessSendMessage = 1;
    p.WarnBeforeProgram = 1;
    p.CheckNewVersion = 1;
    // First-run defaults drop any remembered password.
    p.Password.fill(0);
    p.ShowInternalVars = 0;
}
