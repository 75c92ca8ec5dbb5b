/*
 * Holds primitives, which are blocks with a 16-bit code, a text and a list of skills, and the
 * skills drawn on their face. A primitive streams its code, text and skills after the block
 * record, and paints the skills in list order. Each skill paints according to its type: an edge
 * sign, text from its own text or from the owning block's typed parameters, nothing, or a cross.
 * The cross appears for unknown types and for any skill whose owner is in edit state.
 */
#include "model/diagram/primitive.h"

#include "model/base/rounding.h"
#include "model/stream/source_stream.h"

// ---------------------------------------------------------------------------------------
// TZkSkill

void TZkSkill::SaveToStream(TZkSourceStream& stream) {
    // The field order must match LoadFromStream: control record, type byte, then text.
    TZkControl::SaveToStream(stream);
    stream.WriteByte(SkillType);
    stream.WriteString(SkillText, 0);
}

void TZkSkill::LoadFromStream(TZkSourceStream& stream) {
    TZkControl::LoadFromStream(stream);
    SkillType = stream.ReadByte();
    SkillText = stream.ReadString();
}

bool TZkSkill::OwnerValue(const QString& name, TZkDataType type, QString& value) const {
    // A skill whose owner is not a block finds no parameter, and the lookup fails.
    const auto* block = dynamic_cast<const TZkBlock*>(Owner());
    const TZkParameter* parameter = block ? block->Parameters.FindByName(name) : nullptr;
    // A parameter with the right name but another data type is treated as absent.
    if (!parameter || parameter->Socket().DataType != type) return false;
    value = parameter->Socket().Value;
    return true;
}

QString TZkSkill::ShownText() const {
    auto orDefault = [this](const QString& fallback) { return SkillText.isEmpty() ? fallback : SkillText; };
    QString value;
    switch (SkillType) {
    case 4:
    case 5:
    case 6: return orDefault(QStringLiteral("?"));
    case 7: return OwnerValue(QStringLiteral("DATA"), dtDate, value) ? value : QStringLiteral("*?*");
    case 8: return OwnerValue(QStringLiteral("HORA"), dtTime, value) ? value : QStringLiteral("*?*");
    // With both weekday and time, this shows the weekday, a newline and the time. With the weekday
    // only, it shows the weekday. With the time only, it shows a newline and the time. With
    // neither, it shows "?".
    case 9: {
        QString weekDay;
        const bool hasWeekDay = OwnerValue(QStringLiteral("DIASEMANA"), dtWeekDay, weekDay);
        QString time;
        if (!OwnerValue(QStringLiteral("HORA"), dtTime, time)) return hasWeekDay ? weekDay : QStringLiteral("?");
        // With a time the missing weekday shows no "?".
        return (hasWeekDay ? weekDay : QString()) + QLatin1Char('\n') + time;
    }
    case 10: return QStringLiteral("M ") + orDefault(QStringLiteral("1"));
    case 11: return QStringLiteral("E ") + orDefault(QStringLiteral("1"));
    case 12: return QStringLiteral("S ") + orDefault(QStringLiteral("1"));
    // Types outside 4 to 12 show nothing.
    default: return {};
    }
}

void TZkSkill::PaintCross(TZkCanvas& canvas, const TRect& r, TPenStyle style) {
    canvas.Pen.Style = style;
    canvas.Rectangle(r);
    canvas.Line(r.Left, r.Top, r.Right, r.Bottom);
    canvas.Line(r.Left, r.Bottom, r.Right, r.Top);
    canvas.Pen.Style = TPenStyle::Solid;
}

void TZkSkill::PaintEdge(TZkCanvas& canvas, const TRect& r) {
    // Width 30 and height 20 give w = 10 and d = 5. The first stroke runs at Top + 15 across the
    // first third, the sign rises to Top + 5 over the second third and stays there over the last.
    const int w = r.Width() / 3;
    const int d = r.Height() / 4;
    if (w <= 0 || r.Height() < 4) return;
    bool ok = false;
    int value = SkillText.toInt(&ok);
    // Text that is not a number counts as 0.
    if (!ok) value = 0;
    canvas.Line(r.Left, r.Top + 3 * d, r.Left + w, r.Top + 3 * d);
    // Value 0 thickens the rising stroke and shows "B". Value 1 thickens the top stroke and shows
    // "N". Other values leave every stroke thin and show "B".
    canvas.Pen.Width = value != 0 ? 1 : 3;
    canvas.LineTo(r.Left + 2 * w, r.Top + d);
    canvas.Pen.Width = value == 1 ? 3 : 1;
    canvas.LineTo(r.Left + 3 * w, r.Top + d);
    canvas.Pen.Width = 1;
    canvas.Font.Height = 2 * d;
    TRect letter{r.Left + 2 * w, r.Top + 2 * d, r.Right - 1, r.Bottom - 1};
    canvas.DrawText(value == 1 ? QStringLiteral("N") : QStringLiteral("B"), letter, dtSingleLine | dtCenter | dtVCenter);
}

void TZkSkill::PaintText(TZkCanvas& canvas, const TRect& r) {
    const int h = r.Height();
    if (r.Width() < 3 || h < 3) return;
    TRect inner = r.Inflated(-1, -1);
    const QString text = ShownText();
    switch (SkillType) {
    case 4:
    case 5:
    case 7:
    case 8:
        // At height 20, the font is 18 here, 10 for type 9 and 16 for the rest.
        canvas.Font.Height = h - 2;
        canvas.DrawText(text, inner, dtSingleLine | dtCenter | dtVCenter);
        break;
    case 9:
        canvas.Font.Height = std::int32_t(RoundHalfEven(0.5 * h));
        // A two-line weekday and time is drawn without single-line, so both lines show.
        if (text.contains(QLatin1Char('\n')))
            canvas.DrawText(text, inner, dtCenter);
        else
            canvas.DrawText(text, inner, dtSingleLine | dtCenter | dtVCenter);
        break;
    default: // 6, 10, 11, 12
        canvas.Font.Height = std::int32_t(RoundHalfEven(0.8 * h));
        canvas.DrawText(text, inner, dtSingleLine | dtLeft | dtVCenter);
        break;
    }
}

void TZkSkill::Paint() {
    TZkCanvas* canvas = GetCanvas();
    if (!canvas) return;
    const TRect r = PixelRect();
    const TColor colour = ElementColorOf(ekText, false);
    canvas->Brush.Style = TBrushStyle::Clear;
    canvas->Pen = {colour, 1, TPenStyle::Solid, TPenMode::Copy};
    canvas->Font = TZkFont{QStringLiteral("Arial"), canvas->Zoom, 0, colour};
    const auto* block = dynamic_cast<const TZkControl*>(Owner());
    // An owner in edit state overrides the type and shows a dotted cross.
    if (block && block->EditState) {
        PaintCross(*canvas, r, TPenStyle::Dot);
    } else if (SkillType == 1 || SkillType == 2) {
        // nothing
    } else if (SkillType == 3) {
        PaintEdge(*canvas, r);
    } else if (SkillType >= 4 && SkillType <= 12) {
        PaintText(*canvas, r);
    } else {
        // Types 0 and above 12 show a solid cross.
        PaintCross(*canvas, r, TPenStyle::Solid);
    }
    canvas->Brush.Style = TBrushStyle::Solid;
}

// ---------------------------------------------------------------------------------------
// TZkPrimitive

TZkPrimitive::TZkPrimitive(TZkSourceObject* owner) : TZkBlock(owner), Skills(this) { Bounds = {0, 0, 7, 7}; }

void TZkPrimitive::SaveToStream(TZkSourceStream& stream) {
    TZkBlock::SaveToStream(stream);
    stream.WriteUInt16(PrimitiveCode);
    stream.WriteString(PrimitiveText, 0);
    Skills.SaveToStream(stream);
}

void TZkPrimitive::LoadFromStream(TZkSourceStream& stream) {
    TZkBlock::LoadFromStream(stream);
    PrimitiveCode = stream.ReadUInt16();
    PrimitiveText = stream.ReadString();
    // Clearing first keeps a reload from appending to the existing skills.
    Skills.Clear();
    Skills.LoadFromStream(stream);
}

void TZkPrimitive::ClearGUID() {
    TZkBlock::ClearGUID();
    // Each skill gets a fresh identity too.
    Skills.ClearItemGUIDs();
}

void TZkPrimitive::PaintExtras() {
    for (int i = 0; i < Skills.Count(); ++i) Skills.Get(i)->Paint();
}
