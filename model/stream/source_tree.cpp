/*
 * Saves, loads and copies whole source trees through a TZkSourceStream bound to a root object and
 * a device, turning failures into error boxes and a false or null answer. Each operation builds
 * one stream, sets its version, then writes or reads the records; loads then resolve references in
 * FinishLoad. The two loads and the save taking Prepare rethrow std::bad_alloc, which the plain
 * save catches itself. CloneInto writes into a memory buffer with one stream and reads it back
 * with a second.
 */
#include "model/stream/source_tree.h"

#include "model/base/message_boxes.h"
#include "model/stream/source_stream.h"
#include "model/stream/zk_list.h"

#include <QBuffer>

#include <exception>
#include <new>

namespace {

const QString kBrokenReferences = QStringLiteral("Fonte corrompido. Referências quebradas.");
const QString kSaveError = QStringLiteral("Ocorreu um erro inespecífico ao salvar o fonte Zlk");
const QString kLoadError = QStringLiteral("Ocorreu um erro inespecífico ao carregar e/ou interpretar o fonte Zlk");

// Resolution after a whole-tree read; the stream's own box comes first.
bool FinishLoad(TZkSourceStream& stream) {
    if (!stream.ResolveReferences()) {
        ShowError(kBrokenReferences);
        return false;
    }
    // A reader may have marked the stream damaged without throwing; the load then fails with no
    // box of its own.
    return !stream.Damaged();
}

} // namespace

bool SaveSourceTree(TZkSourceObject& root, QIODevice& device, std::int32_t version) {
    try {
        // The empty function makes the other overload skip the prepare step; its rethrown
        // bad_alloc lands in the catch below.
        return SaveSourceTree(root, device, version, {});
    } catch (const std::bad_alloc&) {
        ShowError(kSaveError);
        return false;
    }
}

bool SaveSourceTree(TZkSourceObject& root, QIODevice& device, std::int32_t version,
                    const std::function<void(TZkSourceStream&)>& prepare) {
    try {
        TZkSourceStream stream(&root, device);
        stream.SetVersion(version);
        if (prepare) prepare(stream);
        root.SaveToStream(stream);
        stream.Flush();
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        ShowError(kSaveError);
        return false;
    }
}

bool LoadSourceTree(TZkSourceObject& root, QIODevice& device, std::int32_t version) {
    try {
        TZkSourceStream stream(&root, device);
        stream.SetVersion(version);
        root.LoadFromStream(stream);
        return FinishLoad(stream);
    } catch (const std::bad_alloc&) {
        throw; // not a damaged file: the caller undoes the load and says so
    } catch (const std::exception&) {
        ShowError(kLoadError);
        return false;
    }
}

bool LoadOldFormatTree(TZkSourceObject& root, TZkControlList& children, QIODevice& device, std::int32_t version) {
    try {
        TZkSourceStream stream(&root, device);
        stream.SetVersion(version);
        while (stream.Remaining() > 2) children.Add(stream.ReadObject(&root));
        return FinishLoad(stream);
    } catch (const std::bad_alloc&) {
        throw; // not a damaged file: the caller undoes the load and says so
    } catch (const std::exception&) {
        ShowError(kLoadError);
        return false;
    }
}

TZkSourceObject* CloneInto(TZkSourceObject& self, TZkSourceObject* object, TZkControlList* targetChildren) {
    if (!object || !targetChildren) return nullptr;
    try {
        QBuffer memory;
        memory.open(QIODevice::ReadWrite);
        TZkSourceStream writer(&self, memory);
        // The reader's owner is the target list's owner, so objects read back belong to the
        // destination container.
        TZkSourceStream reader(targetChildren->Owner(), memory);

        self.ClearGUID();
        writer.WriteObject(object);
        // Rewinds so the reader starts at the record just written.
        memory.seek(0);

        std::unique_ptr<TZkSourceObject> read = reader.ReadObject(targetChildren->Owner());
        TZkSourceObject* copy = read.get();
        // The copy is in the list before references resolve; on failure it is taken back out.
        targetChildren->Add(std::move(read));
        if (!reader.ResolveReferences()) {
            // The handed-back pointer frees the unresolved copy when it goes out of scope.
            std::unique_ptr<TZkSourceObject> discarded = targetChildren->Remove(copy);
            return nullptr;
        }
        return copy;
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Erro interno ao criar cópia de objeto."));
        return nullptr;
    }
}
