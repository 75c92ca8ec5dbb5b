/*
 * Base link driver state: SetState and SetError store values and fire OnStateChange or OnError
 * only when the value changes.
 */
#include "link/net_drive.h"

TZkNetCustomDrive::TZkNetCustomDrive(TZkNetDriveOwner* owner) : m_owner(owner) {}

TZkNetCustomDrive::~TZkNetCustomDrive() = default;

int TZkNetCustomDrive::GetReplyTime(int) const { return 60; }

void TZkNetCustomDrive::SetState(TZkDriveState state) {
    if (state == m_state) return;
    m_state = state;
    if (OnStateChange) OnStateChange(this, state);
}

void TZkNetCustomDrive::SetError(TZkNetStatus code) {
    if (code != m_error) {
        m_error = code;
        if (OnError) OnError(this, code);
    }
    // Repeated codes still enter the error state.
    SetState(dsError);
}
