'''A desktop telephony service's audio gateway, for Tarnivel's tests.

Loaded with org.freedesktop.DBus.Mock.AddTemplate into a running dbusmock:
into one started as the audio server's telephony service
("python3 -m dbusmock -m org.pipewire.Telephony /org/pipewire/Telephony
org.ofono.Manager"), or into the bluez5 template once it has the phone's
device. Parameters:
  kind         "audio-server" or "bluez"
  path         the gateway's object path
  address      the phone's address (the audio server's gateway names it)
  state        the gateway's State (BlueZ's; default "connected")
  log          a file to which each Dial and HangupAll is appended as a line
  dial_error   a D-Bus error name that Dial raises instead of placing the call
  hangup_error the same for HangupAll
'''

import dbus


def load(mock, parameters):
    log = str(parameters.get('log', ''))
    dial_error = str(parameters.get('dial_error', ''))
    hangup_error = str(parameters.get('hangup_error', ''))

    def note(line):
        if log:
            with open(log, 'a', encoding='utf-8') as out:
                out.write(line + '\n')

    def dial(gateway, number):
        note('Dial ' + str(number))
        if dial_error:
            raise dbus.exceptions.DBusException('refused by the test', name=dial_error)
        return dbus.ObjectPath(gateway.path + '/call1')

    def hang_up_all(_gateway):
        note('HangupAll')
        if hangup_error:
            raise dbus.exceptions.DBusException('refused by the test', name=hangup_error)

    methods = [('Dial', 's', 'o', dial), ('HangupAll', '', '', hang_up_all),
               ('SendTones', 's', '', '')]
    if parameters.get('kind') == 'bluez':
        interface = 'org.bluez.Telephony1'
        properties = {
            'UUID': dbus.String('0000111f-0000-1000-8000-00805f9b34fb', variant_level=1),
            'State': dbus.String(str(parameters.get('state', 'connected')), variant_level=1),
            'SupportedURISchemes': dbus.Array(['tel'], signature='s', variant_level=1),
        }
    else:
        interface = 'org.pipewire.Telephony.AudioGateway1'
        properties = {'Address': dbus.String(str(parameters.get('address', '')), variant_level=1)}
    mock.AddObject(str(parameters['path']), interface, properties, methods)
