#pragma once

#include "Model/ClockFace.h"

namespace horvex {

// The time as a short English sentence ("It is twenty-five past three.") drawn
// as its parse tree: phrase nodes in rounded boxes, part-of-speech tags over
// the words at the leaves, the sentence as a caption underneath.
class SyntaxTreeFace : public ClockFace {
public:
    static const FaceDescriptor& descriptor();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;
    bool changesOnlyOnTheMinute(const FaceEnvironment&) const override { return true; } // no seconds shown

    // Blackboard and Whiteboard.
    static const QList<FacePalette>& webPalettes();
};

} // namespace horvex
