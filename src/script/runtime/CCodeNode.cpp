#include "script/runtime/CCodeNode.h"

// The interfaces only: the runtime hands decor actions through without
// linking the decor library.
#include "script/runtime/CDecorAction.h"

std::unique_ptr<CDecorAction> CCodeNode::MakeDecorAction() const { return nullptr; }
std::unique_ptr<CDecorAction> CCodeNode::ReuseDecorAction(std::unique_ptr<CDecorAction>& spare) const {
    (void)spare;
    return MakeDecorAction();
}
std::unique_ptr<CDecorTransition> CCodeNode::MakeDecorTransition() const { return nullptr; }
std::unique_ptr<CDirectionFlipper> CCodeNode::MakeDirectionFlipper() const { return nullptr; }
