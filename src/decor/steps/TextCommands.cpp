/*
 * Applies text additions and clears to decors that implement CDynamicTextTarget; for other decors
 * the commands do nothing.
 */
#include "decor/steps/TextCommands.h"

#include "decor/CDecor.h"

bool CTextAddCommand::ExecuteOnDecor(CDecor& decor) const {
    if (auto* text = dynamic_cast<CDynamicTextTarget*>(&decor)) text->AppendMarkup(m_text, m_id);
    return false;
}

bool CTextClearCommand::ExecuteOnDecor(CDecor& decor) const {
    if (auto* text = dynamic_cast<CDynamicTextTarget*>(&decor)) text->ClearText();
    return false;
}
