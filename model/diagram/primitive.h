#pragma once

// Primitives: blocks that stand for one built-in operation of the controller (a 16-bit code
// and a text for the compiler), with skills: small typed annotations on the face that show a
// property of the block in words or signs.

#include "model/diagram/block.h"

#include <QString>

#include <cstdint>

class TZkSkill : public TZkControl {
public:
    ZK_SOURCE_CLASS("TZkSkill")
    using TZkControl::TZkControl;

    std::uint8_t SkillType = 0;
    QString SkillText;

    // Record: the control record, SkillType (1 byte), SkillText (counted, no maximum).
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // Draws the skill by its type, in its bounds relative to the primitive.
    void Paint() override;

    // The text a skill of type 4 to 12 shows, from its own text or the owner's parameters.
    QString ShownText() const;

private:
    void PaintCross(TZkCanvas& canvas, const TRect& r, TPenStyle style);
    void PaintEdge(TZkCanvas& canvas, const TRect& r);
    void PaintText(TZkCanvas& canvas, const TRect& r);
    // The value of the owner's parameter Name when it has data type Type, else nothing.
    bool OwnerValue(const QString& name, TZkDataType type, QString& value) const;
};

class TZkSkillList : public TZkListOf<TZkSkill> {
public:
    ZK_SOURCE_CLASS("TZkSkillList")
    using TZkListOf::TZkListOf;
    TZkSkill* GetSkill(int index) const { return Get(index); }
};

class TZkPrimitive : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TZkPrimitive")
    // Seven grid units square, code 0, no text, no skills.
    explicit TZkPrimitive(TZkSourceObject* owner = nullptr);

    std::uint16_t PrimitiveCode = 0;
    QString PrimitiveText;
    TZkSkillList Skills;

    template <class T = TZkSkill>
    T* AddSkill() {
        return AddNew<T>(Skills, this);
    }

    // Record: the block record, PrimitiveCode (2 bytes), PrimitiveText (counted, no maximum),
    // the Skills list.
    void SaveToStream(TZkSourceStream& stream) override;
    void LoadFromStream(TZkSourceStream& stream) override;
    // The block's, then every skill's (copies get fresh identities throughout).
    void ClearGUID() override;
    // Paints the skills in list order.
    void PaintExtras() override;
};
