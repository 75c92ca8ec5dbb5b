// The properties dialog opened from the page editor: right click and double click on an
// object, and what the editor does with the result.
#include "editor/ui/control_props.h"
#include "editor/ui/prop_frames.h"
#include "tests/editor/ui/editor_fixture.h"

#include <QLineEdit>

namespace {

// Replaces the properties dialog with a runner that counts each opening, records the edited
// object, types newNumber into the label frame when one is set and presses Ok. The page is then
// marked only if that changed something.
class PropsFromEditor : public EditorFixture {
protected:
    PropsFromEditor() {
        ConnectPropertiesDialog(editor);
        SetPropsDialogRunner([this](TFormControlProps& d) {
            ++opened;
            shown = d.EditedObject;
            // With newNumber empty, Ok is pressed on unchanged values, so the first right click
            // must leave the page unmodified.
            if (auto* frame = d.FindFrame<TFrameCmpPropLabel>(); frame && !newNumber.isEmpty())
                frame->edLabNumber->setText(newNumber);
            d.btOkClick();
            return d.result();
        });
    }
    // The runner captures this, so it is cleared before the fixture dies and later tests cannot
    // call into a destroyed object.
    ~PropsFromEditor() override { SetPropsDialogRunner(nullptr); }

    QPoint LabelCentre() const {
        const TRect r = label->Bounds;
        return Px((r.Left + r.Right) / 2.0, (r.Top + r.Bottom) / 2.0);
    }

    int opened = 0;
    TZkSourceObject* shown = nullptr;
    QString newNumber;
    ScopedPrompter prompter;
};

TEST_F(PropsFromEditor, RightClickEditsTheObjectAndMarksThePageOnlyWhenSomethingChanged) {
    Click(LabelCentre(), Qt::RightButton);
    Flush();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, label);
    EXPECT_FALSE(controller.IsModified()) << "Ok without a change";

    newNumber = "12";
    Click(LabelCentre(), Qt::RightButton);
    Flush();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(label->Number, 12);
    EXPECT_TRUE(controller.IsModified());
    EXPECT_TRUE(NoDanglingPin());
}

TEST_F(PropsFromEditor, DoubleClickOnABlockOpensItsProperties) {
    const QPoint p = Px(8, 7);
    Press(p);
    Release(p);
    // Press, release, double click, release is the order Qt delivers for a real double click.
    Send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    Release(p);
    Flush();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shown, a);
}

} // namespace
