#pragma once

// Turns the standard block table into model objects and installation files, through the
// model's own classes and writers (the mapping is described in stdlib/block_table.h).

#include "model/files/library_list.h"
#include "stdlib/block_table.h"

#include <QString>

#include <memory>
#include <vector>

class TZkPrimitive;
class TZkSourceObject;

namespace zkstd {

// The header of a library file: magic and version set here (a new header is all zero), the
// name, notes and target models of the library, and the count of its blocks.
TDLXHeader LibraryHeader(const StdLibrary& library);

// The palette entry of a block: name, tab, the primitive code as the value, and the family's title.
TDLXBlockRefer BlockReference(const StdBlock& block);

// The block as a primitive with its parameters, pins, skills and face, owned by Owner.
std::unique_ptr<TZkPrimitive> BuildPrimitive(const StdBlock& block, TZkSourceObject* owner = nullptr);

// The blocks of a library file, in table order.
std::vector<const StdBlock*> BlocksOf(const StdLibrary& library);

// A library file with the library's header, one reference and one primitive per block.
bool WriteLibrary(const StdLibrary& library, const QString& fileName);

// The list file with the libraries of models 1, 2 and 3 as names relative to the library folder.
bool WriteLibraryList(const QString& fileName);

// Copies the installed device description file.
bool WriteDeviceFile(const QString& fileName);

// Writes the whole installation: <binDir>/zkstdpk.dld, <binDir>/i2c_desc.txt and the library
// files in libDir. Error texts go to Error.
bool WriteInstallation(const QString& binDir, const QString& libDir, QString& error);

} // namespace zkstd
