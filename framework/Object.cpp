/*
 * Keeps the registry that finds a class by name and answers kind questions by following base class
 * pointers.
 */
#include "framework/Object.h"

#include <cstring>
#include <map>
#include <string>

const CRuntimeClass CObject::classCObject = {"CObject", 0xFFFF, nullptr, nullptr};

namespace {
std::map<std::string, const CRuntimeClass*>& registry()
{
    // Built on first use, so that classes registering from static initialisers in other source
    // files find it ready whatever the order.
    static std::map<std::string, const CRuntimeClass*> classes;
    return classes;
}
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass)
        if (cls == base)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* name)
{
    const auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

void CRuntimeClass::Register(const CRuntimeClass* cls)
{
    registry()[cls->m_lpszClassName] = cls;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

void CObject::Serialize(CArchive&) {}
