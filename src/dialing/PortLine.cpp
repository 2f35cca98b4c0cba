#include "PortLine.h"

#include "dialing/PhoneLine.h"

PortLine::PortLine(const MainForm& form, Line& modem, Line& phone)
    : m_form(form), m_modem(modem), m_phone(phone), m_current(&modem)
{}

Line& PortLine::configured() const
{
    return PhoneLine::isPhonePort(m_form) ? m_phone : m_modem;
}

Result<void, LineFailure> PortLine::openForDial()
{
    m_current = &configured();
    return m_current->openForDial();
}

// Asked for before the dial opens the line: what the port stands for now.
QString PortLine::waitingText() const
{
    return configured().waitingText();
}

Result<void, LineFailure> PortLine::selectConfigured()
{
    m_current = &configured();
    return m_current->selectConfigured();
}
