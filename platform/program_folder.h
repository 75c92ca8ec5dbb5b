#pragma once

#include <QString>

// The program's own file and its folder (without a trailing separator): the folder where the
// program keeps "zkstdpk.dld", "i2c_desc.txt" and its help file, with Lib/, Macros/ and
// Projetos/ beside it. Tests point the folder at a scratch folder of their own.
QString ProgramFile();
QString ProgramFolder();
// An empty path restores the folder of the program file.
void OverrideProgramFolder(const QString& folder);

// The folders the program reads its shipped data from and the user's own folders it writes to
// (an installed program cannot write beside itself).
// The standard block libraries shipped with the program: "Lib" beside the program folder.
QString ProgramLibraryFolder();
// The user's defaults, without a trailing separator: projects in "Vexa/Projetos" under the
// documents folder (XDG_DOCUMENTS_DIR), libraries and macros in "Lib" and "Macros" under the
// program's data folder (XDG_DATA_HOME).
QString UserProjectsFolder();
QString UserLibraryFolder();
QString UserMacroFolder();
