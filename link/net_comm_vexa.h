#pragma once

#include "link/net_comm.h"

// The link object of the program: the communicator plus the product's long operations, which
// a cancel flag can interrupt.
class TZkNetCommVexa : public TZkNetComm {
    Q_OBJECT
public:
    using TZkNetComm::TZkNetComm;

    void CancelOperation() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }

protected:
    void ResetCancel() { m_cancel = false; }

private:
    bool m_cancel = false;
};
