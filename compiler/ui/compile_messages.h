#pragma once

// How compiler messages reach the message windows: a small interface the pre-compiler's report
// (and later the compiler's) writes into, and the reference a message keeps to its diagram
// object.

#include <QMetaType>
#include <QString>

#include <cstdint>

class TZkControl;
class TZkPageSource;

// The diagram object a message names. It is an identity, never a pointer to follow: the key is
// compared with live objects of open pages, so a block deleted after the run is simply not
// found.
struct TCompileMessageRef {
    QString PageFile;       // the page the object was on, as the run named it
    std::uintptr_t Key = 0; // the object's identity during the run; 0 = no object
    std::int32_t Code = 0;  // the message number

    bool HasObject() const { return Key != 0; }
    static TCompileMessageRef Of(const void* object, const QString& pageFile, std::int32_t code) {
        return {pageFile, reinterpret_cast<std::uintptr_t>(object), code};
    }
};
Q_DECLARE_METATYPE(TCompileMessageRef)

// Icons of the message list.
enum : int { kMsgIconInfo = 0, kMsgIconFile = 1, kMsgIconWarning = 2, kMsgIconError = 3 };

class TCompileMessageSink {
public:
    virtual ~TCompileMessageSink() = default;
    virtual void ClearMessages() = 0;
    virtual void AddMessage(int imageIndex, const QString& text, const TCompileMessageRef& object) = 0;
};

// The child of Page that Ref names, when it is still there; nullptr otherwise.
TZkControl* FindMessageObject(const TZkPageSource& page, const TCompileMessageRef& ref);
