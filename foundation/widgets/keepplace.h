#pragma once
// A widget that comes and goes (a blinking or appearing label) keeps its place in the layout
// while hidden, so that no control around it moves while the user aims at it.

#include <QSizePolicy>
#include <QWidget>

inline void KeepPlaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}
