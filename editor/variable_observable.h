#pragma once
// An option value of the editor with write notification.

#include <functional>
#include <utility>
#include <vector>

namespace editor {

// Every write notifies the observers, also a write of the value already held:
// the editor counts any write to an option as a change of the template.
// Observers run in the order they were added.
template <typename T>
class VariableObservable {
public:
    explicit VariableObservable(T inicial = T{}) : valor_(std::move(inicial)) {}
    VariableObservable(const VariableObservable&) = delete;
    VariableObservable& operator=(const VariableObservable&) = delete;

    const T& get() const { return valor_; }

    void set(T valor) {
        valor_ = std::move(valor);
        // An observer may add observers; those wait for the next write.
        const auto observadores = observadores_;
        for (const auto& f : observadores) f();
    }

    void observar(std::function<void()> observador) {
        observadores_.push_back(std::move(observador));
    }

private:
    T valor_{};
    std::vector<std::function<void()>> observadores_{};
};

}  // namespace editor
