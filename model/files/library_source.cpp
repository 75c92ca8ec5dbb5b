#include "model/files/library_source.h"

#include "model/stream/source_stream.h"

#include <exception>

TDLXSource::TDLXSource(TZkSourceObject* owner) : TZkSource(owner) {}

bool TDLXSource::LoadFromStream(QIODevice& device) {
    try {
        const QByteArray header = device.read(TDLXHeader::kSize);
        if (!Header.fromBytes(header)) return false;
        if (!CheckLibraryHeader(Header, true)) return false;
        // Read one by one: a count the file cannot hold ends with the first short read.
        References.clear();
        for (std::int32_t i = 0; i < Header.referenceCount; ++i) {
            TDLXBlockRefer reference;
            if (!reference.fromBytes(device.read(TDLXBlockRefer::kSize))) return false;
            References.push_back(reference);
        }
        Version = Header.version;
        if (Version == kZkOldFlatVersion) {
            FileName.clear();
            return LoadOldFormat(device);
        }
        return TZkSource::LoadFromStream(device);
    } catch (const std::exception&) {
        return false;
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
