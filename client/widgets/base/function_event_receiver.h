// A QObject class that runs the functions posted to it (postFunction) on its own thread:
//
//   class Page : public FunctionEventReceiver<QWidget> {
//       Q_OBJECT
//   public:
//       explicit Page(QWidget* parent) : FunctionEventReceiver(parent) {}
//   };
//
// Every other custom event goes on to Base::customEvent. The template has no Q_OBJECT of its own: the meta
// object a derived class's moc names as its super class is Base's.
#pragma once

#include "client/widgets/base/function_event.h"

#include <QEvent>

template <class Base>
class FunctionEventReceiver : public Base {
public:
    using Base::Base;

protected:
    void customEvent(QEvent* event) override
    {
        if (!FunctionEvent::dispatch(event)) {
            Base::customEvent(event);
        }
    }
};
