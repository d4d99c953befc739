#pragma once
// The workspace of the result step: the composite control showing the finished result, and
// the result itself, composed from the merge and the peephole by a recipe (compose/). It has
// no part in a project.

#include "compose/Compose.h"
#include "controls/ImageViewComposite.h"
#include "views/SingleControlView.h"

class CViewComposite : public CSingleControlView {
public:
    ~CViewComposite() override;

    CImageViewComposite compositeControl;

    // Composes `inputs` with `recipe` and shows the result fitted (unless the control is kept
    // off screen); keeps the inputs (their pixels shared) for composing again.
    void ShowResult(compose::ComposeInputs inputs, const compose::ResultRecipe& recipe);
    // Composes the kept inputs again with `recipe` and shows that in place of the result;
    // zoom and pan stay. Nothing without a result.
    void Recompose(const compose::ResultRecipe& recipe);
    // The result shown: what Save result and `--export` write.
    const compose::ComposedResult& GetResult() const { return result; }
    // The secondary as the result blended it (compose::BlendedSecondary): a new image when its
    // tones were matched.
    cv::Mat BlendedSecondary() const { return compose::BlendedSecondary(result, inputs.validity); }

    // The control shows no result any more, and the result and its inputs go.
    void ForgetResult();

protected:
    CImageViewBase& HostedControl() override { return compositeControl; }

private:
    compose::ComposeInputs inputs;
    compose::ComposedResult result;
};
