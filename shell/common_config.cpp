/*
 * Loads and saves the per-user configuration as one key of the settings store, and keeps the
 * remembered password in the secret store under the same name. LoadFromRegistry starts from
 * SetDefaults and then reads the folders; ReadValues reads the window bounds, preferences,
 * options, password and link record. SaveToRegistry fills a fresh key through WriteValues and
 * writes it only when every value succeeded. During either pass, AccessorScope exposes the open
 * key to the event handlers. ErrorCode records the stage reached, and each On* event can veto the
 * pass by setting it nonzero.
 */
#include "shell/common_config.h"

#include "model/base/message_boxes.h"
#include "platform/file_saver.h"
#include "platform/program_folder.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "shell/logging.h"

#include <QDir>

#include <algorithm>

namespace {

// Prefix of the main window's bound values, giving names such as "MainForm_Top" and
// "MainForm_Width".
const QString kMainForm = QStringLiteral("MainForm");

// Keeps the accessor pointer set for the life of a load or save.
struct AccessorScope {
    // The destructor clears the slot even when an exception leaves the scope, so Accessor never
    // points at a key that has already died.
    SettingsKey*& slot;
    AccessorScope(SettingsKey*& s, SettingsKey* key) : slot(s) { slot = key; }
    ~AccessorScope() { slot = nullptr; }
};

} // namespace

QString PasswordNotRememberedText() {
    return QStringLiteral(
        "A senha de programação não pode ser lembrada: não há um cofre de senhas disponível "
        "neste computador.\r\nA senha foi usada nesta sessão, mas não foi gravada.");
}

QString ConfigNotSavedText() { return QStringLiteral("Não foi possível gravar as configurações do programa."); }

QString WithTrailingSeparator(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// Until a load replaces it, LinkSettings is a full record of 176 zero bytes, so a config that was
// never loaded still has a complete link record.
TCommonConfig::TCommonConfig(QString name) : LinkSettings(kLinkSettingsSize, '\0'), m_name(std::move(name)) {}

TCommonConfig::~TCommonConfig() = default;

SettingsStore& TCommonConfig::store() const { return Store ? *Store : CurrentSettingsStore(); }

SecretStore& TCommonConfig::secrets() const { return Secrets ? *Secrets : CurrentSecretStore(); }

bool TCommonConfig::SetDefaults() {
    LinkSettings = DefaultLinkSettings();
    // These defaults stay in force for any field that a shorter stored "Params" record does not
    // cover.
    Params.CheckNewVersion = 1;
    Params.DefaultModel = 2;
    Params.WarnDeviceChange = 1;
    Params.ShowPreCompileProgress = 1;
    ErrorCode = 0;
    // ErrorCode is reset to 0 first, so the result depends only on whether OnSetDefaults sets it
    // nonzero.
    if (OnSetDefaults) OnSetDefaults(*this, ErrorCode);
    return ErrorCode == 0;
}

// A key that holds nothing but settings with a built-in default (an update address set before
// the first start, say) holds no configuration: the start is a first run, not a damaged key.
bool TCommonConfig::HoldsOnlyProgramSettings(const QString& name) const {
    SettingsKey key;
    // An unreadable key gives false here, so LoadFromRegistry goes on to read it and reports -2.
    if (!store().readKey(name, key)) return false;
    const auto& values = key.values();
    // An empty key also passes all_of, so a key with no values counts as a first run.
    return std::all_of(values.keyBegin(), values.keyEnd(), [](const QString& value) { return IsProgramSettingName(value); });
}

bool TCommonConfig::LoadFromRegistry() {
    ProgramFolder = ::ProgramFolder();
    // The user's own folders: the program's folder may not be writable (the standard libraries
    // shipped there are still found, see ExpandLibraryPath).
    LibPath = UserLibraryFolder();
    MacroPath = UserMacroFolder();
    if (!SetDefaults()) return false;

    bool result = false;
    // ErrorCode stays at -1 when there is no key or when the key holds only program settings; the
    // function then returns false.
    ErrorCode = -1;
    try {
        if (store().keyExists(m_name) && !HoldsOnlyProgramSettings(m_name)) {
            // ErrorCode advances -2, -3, 0 as the steps pass, so an exception leaves the code of
            // the step it interrupted.
            ErrorCode = -2;
            SettingsKey key;
            if (store().readKey(m_name, key)) {
                AccessorScope scope(m_accessor, &key);
                if (const auto lib = key.string(QStringLiteral("LibPath"))) LibPath = *lib;
                ErrorCode = -3;
                if (const auto macro = key.string(QStringLiteral("MacroPath"))) MacroPath = *macro;
                ErrorCode = 0;
                // ReadValues sets ErrorCode on its own from here.
                result = ReadValues(key);
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Reading the configuration failed:" << e.what();
        result = false;
    }
    return result;
}

bool TCommonConfig::ReadValues(const SettingsKey& key) {
    // A missing bound fails while ErrorCode is still 0, so 0 together with false means the window
    // bounds were incomplete.
    if (MainWindow && !LoadFormBounds(key, kMainForm, *MainWindow)) return false;

    ErrorCode = 1;
    Preferences.clear();
    if (const auto text = key.string(QStringLiteral("Preferences"))) {
        // A trailing CRLF would leave an empty last item, which is dropped: "a\r\nb\r\n" becomes
        // ["a", "b"].
        Preferences = text->split(QStringLiteral("\r\n"));
        if (!Preferences.isEmpty() && Preferences.last().isEmpty()) Preferences.removeLast();
    }

    const QString params = QStringLiteral("Params");
    if (key.hasValue(params)) {
        const auto bytes = key.binary(params);
        // An empty or oversized value fails the whole load with ErrorCode 1. A shorter one
        // overlays only its own bytes; with 20 bytes, DefaultModel keeps 2 from SetDefaults.
        if (!bytes || bytes->size() > TConfigParams::Size || bytes->isEmpty()) return false;
        Params.assignPrefix(*bytes);
    }
    // The remembered password lives in the secret store, keyed like this configuration.
    QString remembered;
    // Takes precedence over the password bytes of "Params", which a save writes as zeros.
    if (secrets().lookup(m_name, remembered) == SecretStore::Result::Done && !remembered.isEmpty())
        Params.setPassword(remembered);

    const QString comunic = QStringLiteral("Comunic");
    if (key.hasValue(comunic)) {
        const auto bytes = key.binary(comunic);
        if (!bytes || bytes->size() > kLinkSettingsSize) return false;
        // A value longer than 176 bytes fails the load; a shorter one only warns, and the default
        // record from SetDefaults stays.
        if (bytes->size() == kLinkSettingsSize) {
            LinkSettings = *bytes;
        } else {
            AskWarning(QStringLiteral("As configurações de comunicação existentes são incompatíveis com esta "
                                      "versão.\r\nNovas configurações, padrão, serão utilizadas."),
                       0, true);
        }
    }

    ErrorCode = 0;
    if (OnLoadValues) OnLoadValues(*this, ErrorCode);
    return ErrorCode == 0;
}

bool TCommonConfig::SaveToRegistry() {
    bool result = false;
    QString reason;
    // ErrorCode is -3 until both folders are set, so a throw at that point reports -3.
    ErrorCode = -3;
    try {
        SettingsKey key;
        AccessorScope scope(m_accessor, &key);
        key.setString(QStringLiteral("LibPath"), LibPath);
        key.setString(QStringLiteral("MacroPath"), MacroPath);
        ErrorCode = 0;
        // Nothing reaches the store unless every value was written.
        if (WriteValues(key)) {
            // The key is written only when WriteValues accepted every value, so a vetoed save
            // leaves the stored key untouched.
            result = store().writeKey(m_name, key);
            if (!result) reason = store().errorString();
        }
        // The secret store is updated only after the key was written, so a failed save changes
        // neither.
        if (result) SaveRememberedPassword();
    } catch (const std::exception& e) {
        qCWarning(lcShell) << "Writing the configuration failed:" << e.what();
        reason = QString::fromUtf8(e.what());
        result = false;
    }
    if (!result) ReportWriteFailure(reason);
    return result;
}

void TCommonConfig::ReportWriteFailure(const QString& reason) {
    qCWarning(lcShell) << "The configuration was not saved:" << reason;
    // Once a run: the next failure has the same cause and nothing new to tell.
    if (m_writeFailureShown) return;
    m_writeFailureShown = true;
    ShowError(WithReason(ConfigNotSavedText(), reason));
}

void TCommonConfig::SaveRememberedPassword() {
    if (!Params.hasPassword()) {
        // Clearing the stored secret keeps a password that was removed in this session from
        // returning at the next load.
        secrets().clear(m_name);
        return;
    }
    // Failing to remember the password only informs the user; the save still counts as successful.
    if (secrets().store(m_name, Params.password()) != SecretStore::Result::Done) ShowInfo(PasswordNotRememberedText());
}

bool TCommonConfig::WriteValues(SettingsKey& key) {
    if (MainWindow && !SaveFormBounds(key, kMainForm, *MainWindow)) return false;

    ErrorCode = 1;
    if (!Preferences.isEmpty()) key.setString(QStringLiteral("Preferences"), Preferences.join(QStringLiteral("\r\n")));

    // The remembered password is never written in the clear: its bytes stay zero in the record
    // (SaveToRegistry keeps it in the secret store).
    TConfigParams stored = Params;
    // The zeros go into a copy, so Params keeps the password for the rest of the session.
    stored.Password.fill(0);
    key.setBinary(QStringLiteral("Params"), stored.toBytes());
    key.setBinary(QStringLiteral("Comunic"), LinkSettings);

    ErrorCode = 0;
    if (OnSaveValues) OnSaveValues(*this, ErrorCode);
    if (ErrorCode != 0) return false;

    // The dock layout is added only after OnSaveValues accepted.
    if (DockHandler) DockHandler->saveLayout(key);
    return true;
}

void TCommonConfig::DeleteKey() {
    if (!store().deleteKey(m_name)) ReportWriteFailure(store().errorString());
    // The secret is cleared even when deleting the key failed.
    secrets().clear(m_name);
}

bool TCommonConfig::SaveFormBounds(SettingsKey& key, const QString& prefix, const WindowBounds& window) {
    key.setInteger(prefix + QStringLiteral("_Top"), window.boundsTop());
    key.setInteger(prefix + QStringLiteral("_Left"), window.boundsLeft());
    key.setInteger(prefix + QStringLiteral("_Width"), window.boundsWidth());
    key.setInteger(prefix + QStringLiteral("_Height"), window.boundsHeight());
    return true;
}

bool TCommonConfig::LoadFormBounds(const SettingsKey& key, const QString& prefix, WindowBounds& window) {
    // Each value is applied as soon as it is read, in this order.
    const auto top = key.integer(prefix + QStringLiteral("_Top"));
    if (!top) return false;
    window.setBoundsTop(*top);
    const auto left = key.integer(prefix + QStringLiteral("_Left"));
    if (!left) return false;
    window.setBoundsLeft(*left);
    const auto width = key.integer(prefix + QStringLiteral("_Width"));
    if (!width) return false;
    window.setBoundsWidth(*width);
    const auto height = key.integer(prefix + QStringLiteral("_Height"));
    if (!height) return false;
    window.setBoundsHeight(*height);
    window.fitBoundsOnScreen();
    return true;
}

void TCommonConfig::LoadDockLayout() {
    try {
        // Without a key, neither OnResetLayout nor OnPlaceFloatingForm runs.
        if (!store().keyExists(m_name)) return;
        bool restored = false;
        SettingsKey key;
        // An unreadable key, or a missing DockHandler, counts as not restored and leads to
        // OnResetLayout.
        if (store().readKey(m_name, key) && DockHandler) restored = DockHandler->loadLayout(key);
        if (restored) {
            if (OnPlaceFloatingForm)
                for (QObject* form : DockHandler->restoredForms()) OnPlaceFloatingForm(form);
        } else if (OnResetLayout) {
            OnResetLayout();
        }
    } catch (const std::exception& e) {
        // A layout that cannot be restored leaves the windows where they are.
        qCWarning(lcShell) << "Restoring the dock layout failed:" << e.what();
    }
}
