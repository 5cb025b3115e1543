#pragma once
// The provider interfaces and names come with the script hosts; helpers the
// expression code adds to them.
#include "script/runtime/CScriptHost.h"

#include <string>

class CFunctionRef;

// The name and qualifier of a call.
CQualifiedName QualifiedNameOf(const CFunctionRef& call);
// name, or qualifier + "::" + name.
std::string QualifiedText(const CQualifiedName& name);
