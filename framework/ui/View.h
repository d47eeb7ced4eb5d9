#pragma once
// CView: the command-routing and document half of a view; the program's view class is also a widget.
#include "framework/Document.h"
#include "framework/ui/CmdTarget.h"

class QWidget;

class CView : public CCmdTarget, public CDocumentObserver {
public:
    ~CView() override
    {
        if (m_pDocument)
            m_pDocument->RemoveView(this);
    }

    CDocument* GetDocument() const { return m_pDocument; }
    void AttachDocument(CDocument* doc)
    {
        m_pDocument = doc;
        doc->AddView(this);
    }
    // Runs after every New and Open, and once at start.
    virtual void OnInitialUpdate() {}
    void OnUpdate(CDocumentObserver*, long, CObject*) override {}
    virtual QWidget* GetWidget() = 0;

protected:
    CDocument* m_pDocument = nullptr;
};
