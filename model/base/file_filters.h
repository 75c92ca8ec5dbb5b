#pragma once

// Every filter the program's open and save dialogs offer, kept in one table. A filter is written
// as the program's texts give it: "description|patterns|description|patterns..." with the
// patterns of one entry separated by ";" ("Página Fonte Zlk (*.zkg;*.zkm)|*.zkg;*.zkm|..."),
// and reaches the dialog in Qt's form through DialogFilter.
#include <QString>

enum class FileFilter {
    Project,          // projects: open, save, new project
    SourcePage,       // "Abrir ...": pages and macro pages
    AddPage,          // a page added to the project
    Program,          // pre-compiled program (.zlp)
    Page,             // a page saved, a new page
    MacroPage,        // a macro page saved
    Macro,            // macro files, saved and opened
    Library,          // block libraries of the library list
    TableData,        // list and table data, imported and exported
    JpegImage,        // page image export
    BitmapImage,      // page image export
    PdfDocument,      // printing to a file
    CompilerMessages, // the compiler's messages saved
    Layout,           // monitoring layout loaded
    LayoutSaveAs,     // monitoring layout saved
    RecordingData,    // graphic monitor recordings and replay
    MemoryCardData,   // the memory card's data box saved
    Rs232Buffer,      // the RS-232 buffer's box saved
    ConsoleLog,       // the manual protocol console's log saved
    FlashBinary,      // flash copy: the raw file read or written
    Calibration,      // calibration files
};
inline constexpr int kFileFilterCount = int(FileFilter::Calibration) + 1;

// The filter as written in the table.
QString FileFilterText(FileFilter filter);

// A "description|patterns|..." filter in Qt's form, "Description (*.a *.b);;...": each entry's
// description is followed by its patterns in parentheses (replacing the ones the description
// names), so that the dialog filters by the patterns the entry gives. "*.*" becomes "*": it
// means every file, names without an extension too. An entry whose patterns are missing takes
// the ones its description names in parentheses.
QString DialogFilter(const QString& pairs);
// The table's filter in Qt's form, as the dialogs take it.
QString DialogFilter(FileFilter filter);
