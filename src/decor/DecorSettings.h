#pragma once
#include <cstdint>

// Paint settings that commands change on any decor that has them, without
// knowing its kind. A setter that changes the value marks the decor for
// redrawing; setting the stored value again does nothing.

class CBlendSetting {
public:
    virtual ~CBlendSetting() = default;
    virtual void Set(int32_t mode) = 0;
    virtual int32_t Get() const = 0;
};

class CSamplingSetting {
public:
    virtual ~CSamplingSetting() = default;
    virtual void Set(bool smooth) = 0;
    virtual bool Get() const = 0;
};

class CTintSetting {
public:
    virtual ~CTintSetting() = default;
    virtual void Set(const uint32_t* color) = 0;
    virtual const uint32_t* Get() const = 0;
};

class CFlipSetting {
public:
    virtual ~CFlipSetting() = default;
    virtual void SetFlipX(bool flip) = 0;
    virtual void SetFlipY(bool flip) = 0;
    virtual bool GetFlipX() const = 0;
    virtual bool GetFlipY() const = 0;
};

// Keyboard focus of controls; implemented by the control kinds.
class CFocusInterface {
public:
    virtual ~CFocusInterface() = default;
};
