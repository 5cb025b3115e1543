#pragma once
// A callable borrowed for the length of a call: two words, no copy of the
// callable and never a trip to the heap, where std::function would make one
// for any lambda holding more than two pointers. The callable must outlive
// the view (pass a lambda straight to the function taking the view).

#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class FunctionView;

template <class Result, class... Args>
class FunctionView<Result(Args...)> {
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionView> &&
                 std::is_invocable_r_v<Result, F&, Args...>)
    FunctionView(F&& f) noexcept // NOLINT(google-explicit-constructor): passed as an argument
        : m_object(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
          m_call([](void* object, Args... args) -> Result {
              return (*static_cast<std::remove_reference_t<F>*>(object))(std::forward<Args>(args)...);
          }) {}

    Result operator()(Args... args) const { return m_call(m_object, std::forward<Args>(args)...); }

private:
    void* m_object;
    Result (*m_call)(void*, Args...);
};
