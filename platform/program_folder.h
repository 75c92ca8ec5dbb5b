#pragma once

#include <QString>

// The program's own file and its folder (without a trailing separator): the folder where the
// program keeps "zkstdpk.dld", "i2c_desc.txt" and its help file, with Lib/, Macros/ and
// Projetos/ beside it. Tests point the folder at a scratch folder of their own.
QString ProgramFile();
QString ProgramFolder();
// An empty path restores the folder of the program file.
void OverrideProgramFolder(const QString& folder);
