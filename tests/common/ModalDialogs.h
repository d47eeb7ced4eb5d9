#pragma once
// Answers a modal dialog that the code under test is about to run: AnswerModal<T>(f) runs f(dialog) once a
// dialog of type T is the active modal widget (inside its exec). Whatever f leaves open is then rejected,
// so a failing test never waits for a person. Keep the returned object alive until the dialog has run.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <memory>

class CModalAnswer {
public:
    CModalAnswer(std::unique_ptr<QTimer> timer, std::shared_ptr<bool> answered)
        : m_timer(std::move(timer)), m_answered(std::move(answered)) {}
    // True once the dialog was there to answer.
    bool Answered() const { return *m_answered; }

private:
    std::unique_ptr<QTimer> m_timer;
    std::shared_ptr<bool> m_answered;
};

template <class T, class F>
[[nodiscard]] CModalAnswer AnswerModal(F answer)
{
    auto timer = std::make_unique<QTimer>();
    auto answered = std::make_shared<bool>(false);
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, [t, answered, answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        t->stop();
        *answered = true;
        answer(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    t->start();
    return CModalAnswer(std::move(timer), std::move(answered));
}
