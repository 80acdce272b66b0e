// A processor that draws through a view of its own: the view follows the processor onto and
// off the game window, and is activated with its Start and deactivated with its Stop.
#pragma once

#include "shell/processor.h"

template <typename View> class CViewProcessor : public CProcessor {
public:
    void Start() override {
        view.Activate();
        CProcessor::Start();
    }
    void Stop() override {
        view.Deactivate();
        CProcessor::Stop();
    }
    void Activate() override {
        CProcessor::Activate();
        view.Attach();
    }
    void Deactivate() override {
        CProcessor::Deactivate();
        view.Detach();
    }

    View view;
};
