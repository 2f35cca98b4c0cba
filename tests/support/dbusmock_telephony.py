'''A desktop telephony service's audio gateway, for Tarnivel's tests.

Loaded with org.freedesktop.DBus.Mock.AddTemplate into a running dbusmock:
into one started as the audio server's telephony service
("python3 -m dbusmock -m org.pipewire.Telephony /org/pipewire/Telephony
org.ofono.Manager"), or into the bluez5 template once it has the phone's
device. Each kind answers as its service does:

- "audio-server", PipeWire's org.pipewire.Telephony.AudioGateway1
  (spa/plugins/bluez5/telephony.c, 1.4): Dial answers the new call's object
  path, HangupAll ends every call, and errors are
  org.pipewire.Telephony.Error.* with PipeWire's own descriptions;
- "bluez", BlueZ's org.bluez.Telephony1 (profiles/audio/telephony.c, 5.86):
  Dial answers nothing, HangupAll answers org.bluez.Error.NotSupported (the
  hands-free unit of 5.86 only dials, answers and hangs up), and each call is
  an org.bluez.Call1 object under the gateway with its own Hangup.

Parameters:
  kind         "audio-server" or "bluez"
  path         the gateway's object path
  address      the phone's address (the audio server's gateway names it)
  state        the gateway's State (BlueZ's; default "connected")
  log          a file to which each Dial, HangupAll and call's Hangup is
               appended as a line ("Dial <number>", "HangupAll",
               "Hangup <call's path>")
  dial_error   a D-Bus error name that Dial raises instead of placing the
               call; the service's own description goes with the names it
               sends ("org.pipewire.Telephony.Error.Failed": "Method call
               failed", what PipeWire answers when the phone takes longer
               than the 2 s it waits for each answer, hfp_hf_wait_for_reply)
  cme          the phone's +CME ERROR code for dial_error ...Error.CME
  hangup_error the same for the kind's hang-up (HangupAll, or a call's Hangup)
'''

import dbus

from dbusmock import mockobject

OBJECT_MANAGER_IFACE = 'org.freedesktop.DBus.ObjectManager'

# telephony_error_to_description in PipeWire's telephony.c.
PIPEWIRE_DESCRIPTIONS = {
    'org.pipewire.Telephony.Error.Failed': 'Method call failed',
    'org.pipewire.Telephony.Error.NotSupported':
        'Method is not supported on this Audio Gateway',
    'org.pipewire.Telephony.Error.InvalidFormat': 'Invalid phone number or tones',
    'org.pipewire.Telephony.Error.InvalidState':
        'The current state does not allow this method call',
    'org.pipewire.Telephony.Error.InProgress': 'Command already in progress',
}
# The CME codes' descriptions PipeWire gives, those the tests use.
CME_DESCRIPTIONS = {0: 'AG failure', 3: 'operation not allowed', 30: 'no network service'}


def load(mock, parameters):
    log = str(parameters.get('log', ''))
    dial_error = str(parameters.get('dial_error', ''))
    hangup_error = str(parameters.get('hangup_error', ''))
    cme = int(parameters.get('cme', 0))
    bluez = parameters.get('kind') == 'bluez'
    gateway_path = str(parameters['path'])
    calls = []

    def note(line):
        if log:
            with open(log, 'a', encoding='utf-8') as out:
                out.write(line + '\n')

    def refusal(name):
        if name == 'org.pipewire.Telephony.Error.CME':
            text = CME_DESCRIPTIONS.get(cme, 'unknown error')
        else:
            text = PIPEWIRE_DESCRIPTIONS.get(name, 'refused by the test')
        return dbus.exceptions.DBusException(text, name=name)

    # The object that announces the calls: BlueZ's "/", the audio server's
    # gateway itself (an ObjectManager for its calls).
    def announcer():
        return mockobject.objects['/' if bluez else gateway_path]

    def add_call(number):
        # Calls are numbered from 1 under their gateway: "%s/call%u".
        index = 1
        while '%s/call%d' % (gateway_path, index) in mockobject.objects:
            index += 1
        path = '%s/call%d' % (gateway_path, index)
        interface = 'org.bluez.Call1' if bluez else 'org.pipewire.Telephony.Call1'
        mock.AddObject(path, interface, {
            'LineIdentification': dbus.String(number, variant_level=1),
            'Multiparty': dbus.Boolean(False, variant_level=1),
            'State': dbus.String('dialing', variant_level=1),
        }, [('Answer', '', '', ''), ('Hangup', '', '', hang_up)])
        calls.append(path)
        announcer().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                               [dbus.ObjectPath(path), mockobject.objects[path].props])
        return path

    def remove_call(path):
        mock.RemoveObject(path)
        calls.remove(path)
        interface = 'org.bluez.Call1' if bluez else 'org.pipewire.Telephony.Call1'
        announcer().EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesRemoved', 'oas',
                               [dbus.ObjectPath(path), [interface]])

    def hang_up(call):
        note('Hangup ' + call.path)
        if hangup_error and bluez:
            raise refusal(hangup_error)
        remove_call(call.path)

    def dial(_gateway, number):
        note('Dial ' + str(number))
        if dial_error:
            raise refusal(dial_error)
        if bluez:
            # hfp-hf's dial wants a tel: URI (else InvalidArgs); the reply
            # carries nothing (cmd_complete replies DBUS_TYPE_INVALID).
            if not str(number).startswith('tel:'):
                raise dbus.exceptions.DBusException('Invalid arguments in method call',
                                                    name='org.bluez.Error.InvalidArguments')
            add_call(str(number)[4:])
            return None
        # ag_dial answers the new call's object path.
        return dbus.ObjectPath(add_call(str(number)))

    def hang_up_all(_gateway):
        note('HangupAll')
        if bluez:
            raise dbus.exceptions.DBusException('Operation is not supported',
                                                name='org.bluez.Error.NotSupported')
        if hangup_error:
            raise refusal(hangup_error)
        for path in list(calls):
            remove_call(path)

    if bluez:
        interface = 'org.bluez.Telephony1'
        properties = {
            'UUID': dbus.String('0000111f-0000-1000-8000-00805f9b34fb', variant_level=1),
            'State': dbus.String(str(parameters.get('state', 'connected')), variant_level=1),
            'SupportedURISchemes': dbus.Array(['tel'], signature='s', variant_level=1),
        }
        dial_method = ('Dial', 's', '', dial)
    else:
        interface = 'org.pipewire.Telephony.AudioGateway1'
        properties = {'Address': dbus.String(str(parameters.get('address', '')), variant_level=1)}
        dial_method = ('Dial', 's', 'o', dial)
    mock.AddObject(gateway_path, interface, properties,
                   [dial_method, ('HangupAll', '', '', hang_up_all), ('SendTones', 's', '', '')])
    # The gateway is announced by the object manager it comes under.
    mock.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}',
                    [dbus.ObjectPath(gateway_path), mockobject.objects[gateway_path].props])
