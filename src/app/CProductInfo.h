#pragma once

// The product's constant texts. Only what the window and the start-up
// guard use so far. TODO(#5): the remaining product fields and operations
// arrive with the game application.
class CProductInfo {
public:
    CProductInfo();
    virtual ~CProductInfo() = default;

    const char* GetWindowTitle() const { return m_windowTitle; }
    const char* GetProductTitle() const { return m_productTitle; }
    // Names the main window's class; another copy of the program is found by it.
    const char* GetWindowClassName() const { return m_windowClassName; }

private:
    const char* m_windowTitle = "?";
    const char* m_productTitle = "?";
    const char* m_windowClassName = "?";
};

// Fills the process-wide product information; done once at entry.
void InstallProductInfo();
const CProductInfo& GetProductInfo();
