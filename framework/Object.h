#pragma once
// CObject: the root of serialisable objects, with run-time class information and creation by class name.
#include "framework/Types.h"

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    UINT m_wSchema;                           // written into archives; 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)();          // null for classes that cannot be created by name
    const CRuntimeClass* m_pBaseClass;

    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // The serialisable class registered under exactly this name, or null.
    static const CRuntimeClass* FromName(const char* name);
    // Registers a class for creation by name; called once per class at program start.
    static void Register(const CRuntimeClass* cls);
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// In the class body: run-time class information, creation by name and archive support.
#define DECLARE_SERIAL(class_name)                                   \
public:                                                              \
    static const CRuntimeClass class##class_name;                    \
    const CRuntimeClass* GetRuntimeClass() const override;           \
    static CObject* CreateObject();

// In one source file: the class's name, base and schema, registered at program start.
#define IMPLEMENT_SERIAL(class_name, base_class, schema)                                            \
    CObject* class_name::CreateObject() { return new class_name; }                                  \
    const CRuntimeClass class_name::class##class_name = {                                           \
        #class_name, (schema), &class_name::CreateObject, RUNTIME_CLASS(base_class)};               \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); } \
    static const bool class_name##_registered = (CRuntimeClass::Register(RUNTIME_CLASS(class_name)), true);
