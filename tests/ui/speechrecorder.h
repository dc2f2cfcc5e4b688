// Hears what a results feed would have screen readers say, in order.
#pragma once

#include "ui/results/speech.h"

#include <QStringList>

struct SpeechRecorder : Speech {
    void announce(const QString& text) override { said.append(text); }
    void dropPending() override { ++drops; }
    void announcePassing(const QString& text) override { said.append(text); }
    void dropPassing() override {}

    QStringList said;
    int drops = 0;
};
