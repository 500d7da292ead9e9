#pragma once
#include <cstdint>

// How a receiver reports to its owner, always on the owner's thread.
class CPipeGameReceiveEventHandler {
  public:
    // data is valid only during the call.
    virtual void OnPipeData(int32_t /*length*/, const uint8_t* /*data*/) {}
    virtual void OnPipeBroken() {}

  protected:
    ~CPipeGameReceiveEventHandler() = default;
};
