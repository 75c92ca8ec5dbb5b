#pragma once

// An environment variable set for a test's time: its previous value (or its absence) comes back
// when the guard goes.

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class ScopedEnv {
public:
    ScopedEnv(const QByteArray& name, const QByteArray& value) : m_name(name) {
        if (qEnvironmentVariableIsSet(m_name.constData())) m_previous = qgetenv(m_name.constData());
        qputenv(m_name.constData(), value);
    }
    ~ScopedEnv() {
        if (m_previous)
            qputenv(m_name.constData(), *m_previous);
        else
            qunsetenv(m_name.constData());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};
