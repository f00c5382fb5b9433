// Where a subsystem keeps a service that another subsystem provides: the
// service handed in by the engine, or a do-nothing one until then.
#pragma once

namespace quoril::base {

// `Service` is an interface whose virtual members all have do-nothing
// defaults (the answer of an engine without that subsystem, as the
// headless build gives it), so a plain instance is the null service:
//
//     base::ServiceSlot<FramePresenter> m_presenter;
//     m_presenter.set(&graphicsPresenter);   // nullptr sets the null service again
//     m_presenter->presentFrame();
//
// The slot never owns the service; whoever hands it in keeps it alive for
// as long as it is set.
template <typename Service>
class ServiceSlot {
public:
    ServiceSlot() = default;
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    void set(Service* service) { m_service = service ? service : &m_null; }
    bool isSet() const { return m_service != &m_null; }

    Service& get() const { return *m_service; }
    Service* operator->() const { return m_service; }

private:
    Service m_null;
    Service* m_service = &m_null;
};

} // namespace quoril::base
