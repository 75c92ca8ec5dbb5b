#pragma once

// A stand-in container for the element tests: a block that holds child elements in a sorted
// child list, offers it to the elements (GetChildren) and writes it after its block record.

#include "model/diagram/block.h"
#include "model/stream/zk_list.h"
#include "tests/support/recording_canvas.h"

class TTestSheet : public TZkBlock {
public:
    ZK_SOURCE_CLASS("TTestSheet")
    explicit TTestSheet(TZkSourceObject* owner = nullptr) : TZkBlock(owner), Children(this) { Bounds = {0, 0, 200, 200}; }
    ~TTestSheet() override { Children.Clear(); }

    TZkControlList Children;

    TZkControlList* GetChildren() override { return &Children; }
    TZkSourceObject* Child(int i) const { return Children.GetItem(i); }
    template <class T>
    T* ChildOf(int i) const {
        return dynamic_cast<T*>(Child(i));
    }
    // The children of class T, in list order.
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> out;
        for (int i = 0; i < Children.Count(); ++i)
            if (auto* t = dynamic_cast<T*>(Child(i))) out.push_back(t);
        return out;
    }

    void ClearGUID() override {
        TZkBlock::ClearGUID();
        Children.ClearItemGUIDs();
    }
    void SaveToStream(TZkSourceStream& s) override {
        TZkBlock::SaveToStream(s);
        Children.SaveToStream(s);
    }
    void LoadFromStream(TZkSourceStream& s) override {
        TZkBlock::LoadFromStream(s);
        Children.Clear();
        Children.LoadFromStream(s);
    }
};

// A sheet on a recording canvas at a zoom, offset 0.
struct CanvasSheet {
    RecordingCanvas canvas;
    TTestSheet sheet;
    ScopedColorScheme scheme{0};
    explicit CanvasSheet(int zoom = 10) {
        canvas.Zoom = zoom;
        sheet.SetCanvas(&canvas);
    }
};
