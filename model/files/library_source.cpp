#include "model/files/library_source.h"

#include "model/base/message_boxes.h"
#include "model/stream/source_stream.h"

#include <exception>

namespace {
const QString kDamaged = QStringLiteral("Arquivo de biblioteca corrompido !");
} // namespace

TDLXSource::TDLXSource(TZkSourceObject* owner) : TZkSource(owner) {}

bool TDLXSource::LoadFromStream(QIODevice& device) {
    try {
        // A file shorter than its header, or than the references it counts, is damaged.
        const QByteArray header = device.read(TDLXHeader::kSize);
        if (!Header.fromBytes(header)) {
            ShowError(kDamaged);
            return false;
        }
        if (!CheckLibraryHeader(Header, true)) return false;
        References.clear();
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
            return LoadOldFormat(device);
        }
        return TZkSource::LoadFromStream(device);
    } catch (const std::exception& e) {
        return ShowLoadFailure(kDamaged, e);
    }
}

bool TDLXSource::SaveToStream(QIODevice& device) {
    try {
        // A new header is all zero: the file gets this program's signature.
        Header.magic = TDLXHeader::kMagic;
        Header.version = TDLXHeader::kVersion;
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
