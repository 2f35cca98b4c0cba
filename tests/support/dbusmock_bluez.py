'''bluetoothd's external profiles, for Tarnivel's tests.

Loaded with org.freedesktop.DBus.Mock.AddTemplate onto the "/" object of
python3-dbusmock's bluez5 template, before the adapter and the devices are
added. It plays what bluetoothd does for a program that registers a profile
(src/profile.c, src/device.c of BlueZ 5.66 to 5.86): whom it answers, what it
hands over, what it keeps, and what it answers without doing anything.

Parameters:
  held_by_audio_server    true: the Hands-Free unit's UUID is registered
                          already, by the audio server (PipeWire registers it
                          on stock desktops), and a connect of the phone's
                          gateway goes to the audio server
  audio_server_telephony  true: once the audio server has the link, its
                          telephony service (org.pipewire.Telephony on the
                          session bus, already running: dbusmock with
                          dbusmock_telephony.py) gets a gateway for the phone
  telephony_delay_ms      how long after the connect that gateway comes
                          (default 300)
  telephony_log           the "log" parameter of that gateway
  phone                   the phone at the far end of each link, a command
                          (as) in which "{fd}" stands for its end of the
                          link; by default the far end echoes what it gets
  link_delay_ms           how long the phone takes to answer a connect
                          before the link is handed over (default 0)
  out_of_reach            true: the phone does not answer the page; a
                          connect fails as bluetoothd's does then
  intruders               NewConnection calls that another connection makes
                          to the profile's owner just before each link is
                          handed over (default 0)
  log                     a file to which every event is appended

Methods on org.bluez.Mock at "/":
  HfLog() -> as                 the events so far
  SetPhone(as)                  the phone command for the next links
  DisconnectPhone(s address)    the user disconnects the phone
  ReleaseProfiles()             bluetoothd exits
  AddDevices(s adapter, u n)    n unpaired devices seen nearby, at once
  OfferLink(o device)           a link the phone made itself, handed over
                                though no connect asked for it

The events: "register <sender> <path> <uuid> <role> <features> <version>",
"refused <uuid>: <reason>", "unregister <path>", "connect <uuid>",
"connect-already", "connect-for-audio-server", "new-connection",
"reply:ok" or "reply:<error>", "intruder:<error>", "hup", "closed" (the
echoing phone saw its link end), "request-disconnection",
"disconnection-reply:ok" or ":<error>", "release:ok" or ":<error>",
"owner-gone", "gateway-added".
'''

import os
import socket
import subprocess
import threading

import dbus
import dbus.service
from gi.repository import GLib

from dbusmock import mockobject

BLUEZ_MOCK_IFACE = 'org.bluez.Mock'
PROFILE_MANAGER_IFACE = 'org.bluez.ProfileManager1'
DEVICE_IFACE = 'org.bluez.Device1'
ADAPTER_IFACE = 'org.bluez.Adapter1'
PROFILE_IFACE = 'org.bluez.Profile1'
UNIT_UUID = '0000111e-0000-1000-8000-00805f9b34fb'
GATEWAY_UUID = '0000111f-0000-1000-8000-00805f9b34fb'
AUDIO_SERVER = 'the audio server'


def error(name, text):
    return dbus.exceptions.DBusException(text, name='org.bluez.Error.' + name)


class Profile:
    def __init__(self, owner, path, uuid):
        self.owner = owner
        self.path = path
        self.uuid = uuid


class Link:
    '''bluetoothd's side of one link it handed over (struct ext_io).'''

    def __init__(self, profile, device):
        self.profile = profile
        self.device = device
        self.socket = None
        self.watch = 0
        self.connected = False
        self.pending = False


def load(mock, parameters):
    state = {
        'profiles': [],
        'links': {},        # device path -> Link
        'connecting': set(),
        'log': [],
        'phone': [str(arg) for arg in parameters.get('phone', [])],
        'children': [],
    }
    log_file = str(parameters.get('log', ''))
    link_delay = int(parameters.get('link_delay_ms', 0))
    intruders = int(parameters.get('intruders', 0))
    out_of_reach = bool(parameters.get('out_of_reach', False))
    telephony = bool(parameters.get('audio_server_telephony', False))
    telephony_delay = int(parameters.get('telephony_delay_ms', 300))
    telephony_log = str(parameters.get('telephony_log', ''))
    connection = mock.connection

    def note(event):
        state['log'].append(event)
        if log_file:
            with open(log_file, 'a', encoding='utf-8') as out:
                out.write(event + '\n')

    if parameters.get('held_by_audio_server', False):
        # PipeWire registers /Profile/HFPHF for 0000111e at its start
        # (backend_native_register_profiles).
        state['profiles'].append(Profile(AUDIO_SERVER, '/Profile/HFPHF', UNIT_UUID))

    def destroy(link):
        '''ext_io_destroy: bluetoothd closes its own copy of the link.'''
        if link.watch:
            GLib.source_remove(link.watch)
            link.watch = 0
        if link.socket is not None:
            link.socket.close()
            link.socket = None
        if state['links'].get(link.device) is link:
            del state['links'][link.device]

    def remove_profile(profile):
        '''remove_ext: the profile's links go with it.'''
        for link in list(state['links'].values()):
            if link.profile is profile:
                destroy(link)
        state['profiles'].remove(profile)

    def owner_changed(profile, owner):
        # ext_exited: the owner's name left the bus.
        if not owner and profile in state['profiles']:
            note('owner-gone')
            remove_profile(profile)

    # register_profile: the same owner and path twice is AlreadyExists, a UUID
    # that any profile holds (btd_profile_find_uuid, compared case-sensitively
    # with g_strcmp0) is NotPermitted. The owner is the call's sender.
    @dbus.service.method(PROFILE_MANAGER_IFACE, in_signature='osa{sv}', out_signature='',
                         sender_keyword='sender')
    def register_profile(_self, path, uuid, options, sender=None):
        for profile in state['profiles']:
            if profile.owner == sender and profile.path == path:
                note('refused %s: Already Exists' % uuid)
                raise error('AlreadyExists', 'Already Exists')
        for profile in state['profiles']:
            if profile.uuid == str(uuid):
                note('refused %s: UUID already registered' % uuid)
                raise error('NotPermitted', 'UUID already registered')
        profile = Profile(str(sender), str(path), str(uuid))
        state['profiles'].append(profile)
        note('register %s %s %s %s %s %s' % (
            sender, path, uuid, options.get('Role', '-'), options.get('Features', '-'),
            options.get('Version', '-')))
        connection.watch_name_owner(profile.owner,
                                    lambda owner: owner_changed(profile, owner))

    # unregister_profile: only the owner's own, else DoesNotExist.
    @dbus.service.method(PROFILE_MANAGER_IFACE, in_signature='o', out_signature='',
                         sender_keyword='sender')
    def unregister_profile(_self, path, sender=None):
        for profile in state['profiles']:
            if profile.owner == sender and profile.path == path:
                note('unregister %s' % path)
                remove_profile(profile)
                return
        raise error('DoesNotExist', 'Does Not Exist')

    def gateway_profile():
        '''The profile whose remote side is the phone's audio gateway.'''
        for profile in state['profiles']:
            if profile.uuid.lower() == UNIT_UUID:
                return profile
        return None

    def start_phone(end):
        '''The phone at the far end of the link.'''
        for child in state['children']:
            child.poll()
        if state['phone']:
            command = [arg.replace('{fd}', str(end.fileno())) for arg in state['phone']]
            state['children'].append(subprocess.Popen(
                command, pass_fds=(end.fileno(),), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            end.close()
            return

        def echo():
            while True:
                try:
                    data = end.recv(4096)
                except OSError:
                    break
                if not data:
                    break
                end.sendall(data)
            end.close()
            note('closed')
        threading.Thread(target=echo, daemon=True).start()

    def flood(profile, device):
        '''Another program offers links of its own for the same phone.'''
        stranger = dbus.bus.BusConnection(os.environ['DBUS_SYSTEM_BUS_ADDRESS'])
        for _ in range(intruders):
            mine, spare = socket.socketpair()
            stranger.call_async(
                profile.owner, profile.path, PROFILE_IFACE, 'NewConnection', 'oha{sv}',
                (dbus.ObjectPath(device), dbus.types.UnixFd(mine),
                 dbus.Dictionary({}, signature='sv')),
                lambda *_: note('intruder:ok'),
                lambda e: note('intruder:' + e.get_dbus_name()))
            mine.close()
            spare.close()
        # The bus has passed them all on once it answers this: the link
        # that follows reaches the profile after them.
        stranger.call_blocking('org.freedesktop.DBus', '/org/freedesktop/DBus',
                               'org.freedesktop.DBus', 'GetId', '', ())
        state.setdefault('strangers', []).append(stranger)

    def hand_over(profile, device, reply, fail):
        # ext_connect → send_new_connection: the profile gets a copy of the
        # socket, and bluetoothd keeps conn->io, watched for HUP|ERR|NVAL.
        ours, theirs = socket.socketpair()
        start_phone(theirs)
        link = Link(profile, device)
        link.socket = ours
        link.pending = True
        state['links'][device] = link

        def hung_up(_fd, _condition):
            # ext_io_disconnected: the link ended (the phone dropped it, or
            # a copy was shut down); bluetoothd closes its copy and forgets
            # the link, so that the next connect makes a new one. While the
            # connect is pending it fails (-EIO).
            note('hup')
            link.watch = 0
            if link.pending:
                link.pending = False
                state['connecting'].discard(device)
                fail(error('Failed', 'br-connection-create-socket'))
            destroy(link)
            return False

        link.watch = GLib.io_add_watch(ours.fileno(), GLib.PRIORITY_DEFAULT,
                                       GLib.IO_HUP | GLib.IO_ERR | GLib.IO_NVAL, hung_up)
        if intruders:
            flood(profile, device)

        def answered(*_):
            # new_conn_reply, success: the service is connected, and only
            # now is ConnectProfile answered (btd_service_connecting_complete
            # → device_profile_connected).
            if not link.pending:
                return
            link.pending = False
            link.connected = True
            state['connecting'].discard(device)
            note('reply:ok')
            reply()

        def refused(e):
            # new_conn_reply, error: bluetoothd closes its copy, and the
            # connect fails with -ECONNREFUSED.
            if not link.pending:
                return
            link.pending = False
            state['connecting'].discard(device)
            note('reply:' + e.get_dbus_name())
            destroy(link)
            fail(error('Failed', 'br-connection-refused'))

        note('new-connection')
        connection.call_async(
            profile.owner, profile.path, PROFILE_IFACE, 'NewConnection', 'oha{sv}',
            (dbus.ObjectPath(device), dbus.types.UnixFd(ours),
             dbus.Dictionary({}, signature='sv')),
            answered, refused)

    def add_gateway(device):
        '''The audio server's telephony service registers the phone's gateway
        once its service-level connection is up (telephony_ag_register).'''
        address = str(mockobject.objects[device].props[DEVICE_IFACE]['Address'])
        template = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                'dbusmock_telephony.py')
        gateway = {'kind': 'audio-server', 'path': '/org/pipewire/Telephony/ag1',
                   'address': address}
        if telephony_log:
            gateway['log'] = telephony_log
        try:
            server = dbus.SessionBus().get_object('org.pipewire.Telephony',
                                                  '/org/pipewire/Telephony')
            dbus.Interface(server, 'org.freedesktop.DBus.Mock').AddTemplate(template, gateway)
            note('gateway-added')
        except dbus.exceptions.DBusException as e:
            note('gateway-failed: ' + e.get_dbus_message())
        return False

    # connect_profile → device_connect_profiles → btd_service_connect →
    # ext_connect_dev. The answer waits for the profile's answer to
    # NewConnection.
    @dbus.service.method(DEVICE_IFACE, in_signature='s', out_signature='',
                         path_keyword='device', async_callbacks=('reply', 'fail'))
    def connect_profile(_self, uuid, device=None, reply=None, fail=None):
        uuid = str(uuid).lower()
        note('connect ' + uuid)
        # device_connect_profiles: another connect of the device is pending.
        if device in state['connecting']:
            fail(dbus.exceptions.DBusException('br-connection-busy',
                                               name='org.bluez.Error.InProgress'))
            return
        adapter = mockobject.objects[device].props[DEVICE_IFACE]['Adapter']
        if not mockobject.objects[str(adapter)].props[ADAPTER_IFACE].get('Powered', False):
            fail(dbus.exceptions.DBusException('br-connection-adapter-not-powered',
                                               name='org.bluez.Error.NotReady'))
            return
        profile = gateway_profile()
        # create_pending_list finds no service for the UUID.
        if uuid != GATEWAY_UUID or profile is None:
            fail(dbus.exceptions.DBusException('No more profiles to connect to',
                                               name='org.bluez.Error.BREDR.ProfileUnavailable'))
            return
        # btd_service_connect on a connected service, or ext_connect_dev
        # finding a link of the device (find_connection): -EALREADY, which
        # device_connect_profiles answers as a success, handing nothing over.
        if device in state['links']:
            note('connect-already')
            reply()
            return
        if profile.owner == AUDIO_SERVER:
            # The link goes to the profile that holds the role: the audio
            # server answers its NewConnection at once and starts the
            # service-level connection (profile_new_connection in PipeWire).
            note('connect-for-audio-server')
            state['links'][device] = Link(profile, device)
            state['links'][device].connected = True
            if telephony:
                GLib.timeout_add(telephony_delay, add_gateway, device)
            reply()
            return
        if out_of_reach:
            # The page times out: btd_error_bredr_errno(-EHOSTDOWN).
            fail(error('Failed', 'br-connection-page-timeout'))
            return
        state['connecting'].add(device)
        if link_delay > 0:
            GLib.timeout_add(link_delay, lambda: hand_over(profile, device, reply, fail) and False)
        else:
            hand_over(profile, device, reply, fail)

    def disconnect(device, reply, fail):
        '''btd_service_disconnect → ext_disconnect_dev → send_disconn_req.'''
        link = state['links'].get(device)
        # disconnect_profile: a disconnected service answers at once.
        if link is None:
            reply()
            return
        if link.socket is None:
            # The audio server's link: it lets go of it by itself.
            destroy(link)
            reply()
            return
        # ext_disconnect_dev: -ENOTCONN while NewConnection is unanswered,
        # -EBUSY while a call to the profile is pending.
        if not link.connected:
            fail(error('Failed', 'Transport endpoint is not connected'))
            return
        if link.pending:
            fail(error('InProgress', 'In Progress'))
            return
        link.pending = True

        def answered(*args):
            # disconn_reply: whatever the answer, bluetoothd closes its copy.
            # The link lasts until the profile closes or shuts down its own.
            link.pending = False
            note('disconnection-reply:' + (args[0].get_dbus_name() if args and isinstance(
                args[0], dbus.exceptions.DBusException) else 'ok'))
            destroy(link)
            reply()

        note('request-disconnection')
        connection.call_async(link.profile.owner, link.profile.path, PROFILE_IFACE,
                              'RequestDisconnection', 'o', (dbus.ObjectPath(device),),
                              answered, answered)

    @dbus.service.method(DEVICE_IFACE, in_signature='s', out_signature='',
                         path_keyword='device', async_callbacks=('reply', 'fail'))
    def disconnect_profile(_self, uuid, device=None, reply=None, fail=None):
        if str(uuid).lower() != GATEWAY_UUID or gateway_profile() is None:
            fail(error('InvalidArguments', 'Invalid arguments in method call'))
            return
        disconnect(device, reply, fail)

    def adopt(path):
        '''A device's ConnectProfile and DisconnectProfile are bluetoothd's.'''
        methods = mockobject.objects[path].methods.setdefault(DEVICE_IFACE, {})
        methods['ConnectProfile'] = ('s', '', '', connect_profile)
        methods['DisconnectProfile'] = ('s', '', '', disconnect_profile)

    bluez = mockobject.objects['/org/bluez']
    managers = bluez.methods.setdefault(PROFILE_MANAGER_IFACE, {})
    managers['RegisterProfile'] = ('osa{sv}', '', '', register_profile)
    managers['UnregisterProfile'] = ('o', '', '', unregister_profile)
    for path, obj in mockobject.objects.items():
        if DEVICE_IFACE in obj.props:
            adopt(path)

    add_device = mock.methods[BLUEZ_MOCK_IFACE]['AddDevice'][3]

    @dbus.service.method(BLUEZ_MOCK_IFACE, in_signature='sss', out_signature='s')
    def add_adopted_device(self, adapter, address, alias):
        path = add_device(self, adapter, address, alias)
        adopt(path)
        return path

    mock.methods[BLUEZ_MOCK_IFACE]['AddDevice'] = ('sss', 's', '', add_adopted_device)

    def hf_log(_self):
        return dbus.Array(state['log'], signature='s')

    def set_phone(_self, command):
        state['phone'] = [str(arg) for arg in command]

    def disconnect_phone(_self, address):
        # The user disconnects the phone (Device1.Disconnect, or the phone's
        # own settings): dev_disconn_service asks each connected service's
        # profile to let go. Answered before the profile's answer comes.
        for path, obj in mockobject.objects.items():
            properties = obj.props.get(DEVICE_IFACE, {})
            if str(properties.get('Address', '')).upper() == str(address).upper():
                disconnect(path, lambda: None, lambda e: note('disconnect-failed: ' +
                                                               e.get_dbus_message()))
                return
        raise dbus.exceptions.DBusException('no such device',
                                            name=BLUEZ_MOCK_IFACE + '.NoSuchDevice')

    def release_profiles(_self):
        # btd_profile_cleanup at bluetoothd's exit: the links' copies are
        # closed, then each owner is sent Release, whose answer nobody waits
        # for; the profiles are gone.
        for profile in list(state['profiles']):
            for link in list(state['links'].values()):
                if link.profile is profile:
                    destroy(link)
            if profile.owner != AUDIO_SERVER:
                connection.call_async(profile.owner, profile.path, PROFILE_IFACE, 'Release',
                                      '', (), lambda *_: note('release:ok'),
                                      lambda e: note('release:' + e.get_dbus_name()))
            state['profiles'].remove(profile)

    def offer_link(_self, device):
        # An incoming link (create_conn → ext_connect): handed over the same
        # way, with nobody's connect to answer.
        profile = gateway_profile()
        if profile is None or profile.owner == AUDIO_SERVER:
            raise dbus.exceptions.DBusException('no profile of a program takes the link',
                                                name=BLUEZ_MOCK_IFACE + '.NoProfile')
        hand_over(profile, str(device), lambda: None, lambda _e: None)

    def add_devices(_self, adapter, count):
        # Seen nearby, never paired: only their objects, without a signal
        # each, so that thousands come quickly.
        adapter_path = '/org/bluez/' + adapter
        for n in range(int(count)):
            address = '10:%02X:%02X:%02X:00:00' % ((n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff)
            path = adapter_path + '/dev_' + address.replace(':', '_')
            mock.AddObject(path, DEVICE_IFACE, {
                'Address': dbus.String(address, variant_level=1),
                'Alias': dbus.String('Nearby %d' % n, variant_level=1),
                'Paired': dbus.Boolean(False, variant_level=1),
                'Adapter': dbus.ObjectPath(adapter_path, variant_level=1),
                'UUIDs': dbus.Array([], signature='s', variant_level=1),
            }, [])
            adopt(path)

    mock.AddMethods(BLUEZ_MOCK_IFACE, [
        ('HfLog', '', 'as', hf_log),
        ('SetPhone', 'as', '', set_phone),
        ('DisconnectPhone', 's', '', disconnect_phone),
        ('ReleaseProfiles', '', '', release_profiles),
        ('AddDevices', 'su', '', add_devices),
        ('OfferLink', 'o', '', offer_link),
    ])
