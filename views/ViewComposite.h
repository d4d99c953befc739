#pragma once
// The workspace of the result step: the composite control showing the finished result.
// It has no part in a project.

#include "controls/ImageViewComposite.h"
#include "views/SingleControlView.h"

class CViewComposite : public CSingleControlView {
public:
    ~CViewComposite() override;

    CImageViewComposite compositeControl;

    // The control shows no result any more.
    void ForgetResult();

protected:
    CImageViewBase& HostedControl() override { return compositeControl; }
};
