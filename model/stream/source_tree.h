#pragma once

// Whole-tree operations of a root container (page, macro page, macro file, library, the page
// clipboard, undo snapshots). The container calls them from its own members; the root record
// is written and read directly (root.SaveToStream / LoadFromStream), never looked up by
// class name. Failures are shown as error boxes and answered with false (or nullptr); a tree
// whose load failed may hold part of the data and must be discarded by the caller.

#include "model/stream/source_object.h"

#include <QIODevice>

#include <cstdint>
#include <functional>

class TZkControlList;
class TZkSourceStream;

// Writes Root's record under Version. An error shows "Ocorreu um erro inespecífico ao salvar
// o fonte Zlk" and answers false. Saving a file atomically is the caller's part (FileSaver).
bool SaveSourceTree(TZkSourceObject& root, QIODevice& device, std::int32_t version);
// The same, with Prepare called on the stream before Root's record is written, for a record
// that is no save (a copy): running out of memory throws the std::bad_alloc on, without a box,
// so that the caller says what ran out of memory.
bool SaveSourceTree(TZkSourceObject& root, QIODevice& device, std::int32_t version,
                    const std::function<void(TZkSourceStream&)>& prepare);

// Reads Root's record under Version, then resolves the references. Broken references show
// "Fonte corrompido. Referências quebradas." (after the resolution's own box); any error on the
// way shows "Ocorreu um erro inespecífico ao carregar e/ou interpretar o fonte Zlk". A stream
// marked damaged by a reader fails after resolution without a further box. Running out of
// memory is no damage of the file: std::bad_alloc is thrown on, without a box, for the
// container to undo the load and say so.
bool LoadSourceTree(TZkSourceObject& root, QIODevice& device, std::int32_t version);

// The old flat layout (page files of version 0x0100): tagged objects one after another, each
// read with Root as owner and added to Children while more than 2 bytes are left (the last 2
// bytes are not read); then the references are resolved, with the messages of LoadSourceTree
// (and std::bad_alloc thrown on as there).
bool LoadOldFormatTree(TZkSourceObject& root, TZkControlList& children, QIODevice& device, std::int32_t version);

// Copies Object into the container that owns TargetChildren (the copy's owner is that list's
// owner) through a memory stream of version 0. The identities of Self and everything it holds
// are cleared first (Self.ClearGUID), so the objects written receive fresh ones; references
// inside the copy point to the copy's own objects. Answers the copy, owned by TargetChildren,
// or nullptr: a null Object or target, a copy whose references do not resolve (taken out and
// freed), or an error, which shows "Erro interno ao criar cópia de objeto.".
TZkSourceObject* CloneInto(TZkSourceObject& self, TZkSourceObject* object, TZkControlList* targetChildren);
