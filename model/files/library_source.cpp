/*
 * Reads and writes a block library file: a fixed header, a counted run of palette references, then
 * the block tree handed to the base source. Loading checks the header before replacing anything.
 * It keeps the earlier header, references, version and file name so an out-of-memory failure can
 * put them back. Only the old version goes to the flat tree loader. Saving stamps the current
 * magic and version and takes the count from References.
 */
#include "model/files/library_source.h"

#include "model/base/message_boxes.h"
#include "model/stream/source_stream.h"

#include <exception>
#include <new>
#include <vector>

namespace {
const QString kDamaged = QStringLiteral("Arquivo de biblioteca corrompido !");
} // namespace

TDLXSource::TDLXSource(TZkSourceObject* owner) : TZkSource(owner) {}

bool TDLXSource::LoadFromStream(QIODevice& device) {
    // What the load replaces, put back with the tree when memory runs out (LoadTree).
    const TDLXHeader keptHeader = Header;
    std::vector<TDLXBlockRefer> keptReferences;
    bool referencesKept = false;
    const std::int32_t keptVersion = Version;
    const QString keptFileName = FileName;
    try {
        // A file shorter than its header, or than the references it counts, is damaged.
        const QByteArray header = device.read(TDLXHeader::kSize);
        if (!Header.fromBytes(header)) {
            ShowError(kDamaged);
            return false;
        }
        if (!CheckLibraryHeader(Header, true)) return false;
        // References are swapped out only after the header passes, so an early refusal leaves the
        // old list untouched; from here on a bad_alloc restores it.
        keptReferences.swap(References);
        referencesKept = true;
        // The count is checked against the bytes left before any reference is read, in 64 bits: 3
        // references need 588 bytes, so with 500 left the file is damaged.
        if (Header.referenceCount < 0 ||
            qint64(Header.referenceCount) * TDLXBlockRefer::kSize > device.size() - device.pos()) {
            ShowError(kDamaged);
            return false;
        }
        for (std::int32_t i = 0; i < Header.referenceCount; ++i) {
            TDLXBlockRefer reference;
            if (!reference.fromBytes(device.read(TDLXBlockRefer::kSize))) {
                ShowError(kDamaged);
                return false;
            }
            References.push_back(reference);
        }
        Version = Header.version;
        if (Version == kZkOldFlatVersion) {
            FileName.clear();
            return LoadOldTree(device);
        }
        return LoadTree(device);
    } catch (const std::bad_alloc& e) {
        Header = keptHeader;
        if (referencesKept) References = std::move(keptReferences);
        Version = keptVersion;
        FileName = keptFileName;
        return ShowLoadFailure(kDamaged, e);
    } catch (const std::exception& e) {
        return ShowLoadFailure(kDamaged, e);
    }
}

bool TDLXSource::SaveToStream(QIODevice& device) {
    try {
        // A new header is all zero: the file gets this program's signature.
        Header.magic = TDLXHeader::kMagic;
        Header.version = TDLXHeader::kVersion;
        // The count written is the current size of References, never a count left over from a
        // load.
        Header.referenceCount = std::int32_t(References.size());
        Version = TDLXHeader::kVersion;
        QByteArray bytes = Header.toBytes();
        for (const TDLXBlockRefer& reference : References) bytes += reference.toBytes();
        if (device.write(bytes) != bytes.size()) return false;
        return TZkSource::SaveToStream(device);
    } catch (const std::exception&) {
        return false;
    }
}
