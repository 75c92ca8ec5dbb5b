#pragma once

#include "shell/config_records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class SecretStore;
class SettingsKey;
class SettingsStore;

// A window whose bounds the configuration keeps (the main window).
class WindowBounds {
public:
    virtual ~WindowBounds() = default;
    virtual int boundsTop() const = 0;
    virtual int boundsLeft() const = 0;
    virtual int boundsWidth() const = 0;
    virtual int boundsHeight() const = 0;
    virtual void setBoundsTop(int value) = 0;
    virtual void setBoundsLeft(int value) = 0;
    virtual void setBoundsWidth(int value) = 0;
    virtual void setBoundsHeight(int value) = 0;
    // Called once the four bounds are applied: brings the window back inside the screen it is
    // shown on where the bounds (kept from a larger or another screen) reach past its edges,
    // and leaves bounds that fit as they are. A window that knows no screen has nothing to fit.
    virtual void fitBoundsOnScreen() {}
};

// The docking framework as the configuration uses it: it writes its layout into a key
// ("dockData") and restores it from one.
class DockLayout {
public:
    virtual ~DockLayout() = default;
    // Restores the layout from the key; true when the key held one.
    virtual bool loadLayout(const SettingsKey& key) = 0;
    virtual void saveLayout(SettingsKey& key) = 0;
    // The tool windows the last load restored.
    virtual QList<QObject*> restoredForms() const = 0;
};

// The per-user configuration: one key of the settings store, read once at start and written
// once at close.
class TCommonConfig {
public:
    // Called with the config and an error code the handler may set.
    using ValuesEvent = std::function<void(TCommonConfig&, int&)>;

    explicit TCommonConfig(QString name);
    virtual ~TCommonConfig();
    TCommonConfig(const TCommonConfig&) = delete;
    TCommonConfig& operator=(const TCommonConfig&) = delete;

    virtual bool SetDefaults();
    virtual bool WriteValues(SettingsKey& key);
    virtual bool ReadValues(const SettingsKey& key);

    // False on failure, ErrorCode telling why: -1 no key (first run), -2 key not readable,
    // -3 after the library folder, 0 or 1 a value could not be read.
    bool LoadFromRegistry();
    bool HoldsOnlyProgramSettings(const QString& name) const;
    // Writes every value at once: a save that fails leaves the stored key as it was and tells
    // the user why (ConfigNotSavedText), once for the life of the configuration. The
    // remembered password goes to the secret store; "Params" holds zeros in its place.
    bool SaveToRegistry();
    // Deletes the key and the password remembered with it (a failure told as a save's).
    void DeleteKey();
    void LoadDockLayout();

    bool SaveFormBounds(SettingsKey& key, const QString& prefix, const WindowBounds& window);
    bool LoadFormBounds(const SettingsKey& key, const QString& prefix, WindowBounds& window);

    // The key open during a load or save (for the value events); nullptr otherwise.
    SettingsKey* Accessor() const { return m_accessor; }

    const QString& Name() const { return m_name; }

    ValuesEvent OnSetDefaults;
    ValuesEvent OnSaveValues;
    ValuesEvent OnLoadValues;
    std::function<void()> OnResetLayout;
    // Places a restored tool window that came back too small (PlaceFloatingForm).
    std::function<void(QObject*)> OnPlaceFloatingForm;

    DockLayout* DockHandler = nullptr;  // not owned
    WindowBounds* MainWindow = nullptr; // not owned; nullptr when the program has none
    SettingsStore* Store = nullptr;     // nullptr: the store in use
    SecretStore* Secrets = nullptr;     // nullptr: the secret store in use

    int ErrorCode = 0;
    QString ProgramFolder;
    QString LibPath;
    QString MacroPath;
    QStringList Preferences;
    TConfigParams Params;
    QByteArray LinkSettings; // 176 bytes, "Comunic"

private:
    SettingsStore& store() const;
    SecretStore& secrets() const;
    void SaveRememberedPassword();
    void ReportWriteFailure(const QString& reason);

    QString m_name;
    bool m_writeFailureShown = false;
    SettingsKey* m_accessor = nullptr;
};

// The text shown when the configuration is saved while a remembered password is set and no
// secret store answers: the password is not kept.
QString PasswordNotRememberedText();
// The text shown when the configuration cannot be written (the system's reason follows it).
QString ConfigNotSavedText();

// A folder with a trailing "/" (the form the editor preferences keep).
QString WithTrailingSeparator(const QString& folder);
