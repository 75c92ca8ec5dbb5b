#pragma once

#include <QString>

class TCommonConfig;
struct TEditorPrefs;

// The main window's handlers of the editor defaults, kept apart from the window so they run
// headless. Each returns the error code its event hands back (0 or 1).

// OnLoadValues: reads "EditorPrefs" from the open key, or sets the defaults when it is absent.
int ReadEditorPrefs(TCommonConfig& config, TEditorPrefs& prefs);
// OnSaveValues: writes the 408 bytes into the open key.
int WriteEditorPrefs(TCommonConfig& config, const TEditorPrefs& prefs);
// First-run defaults of the editor record, of the library and macro folders and of the options.
void SetDefaultEditorPrefs(TCommonConfig& config, TEditorPrefs& prefs);

// The folder of the project last created, opened or saved (empty before the first): the
// new-project dialog starts there. Kept in the configuration ("LastProjectFolder") by the two
// handlers above.
QString& LastProjectFolder();
