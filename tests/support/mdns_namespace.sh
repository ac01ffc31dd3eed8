#!/bin/sh
# Runs as the first process of a fresh network and mount namespace (the test
# fixture starts it through `unshare --net --mount`) and becomes the private
# avahi-daemon. avahi ignores loopback and this kernel has no dummy links, so
# the namespace gets a veth pair with both ends inside: multicast works on it
# and nothing leaves the namespace. The namespace, and the veth with it, is
# gone when avahi-daemon exits; no name is left in /run/netns.
#
# Arguments: work directory (avahi-daemon.conf, services/, hosts), interface
# name, IPv4 address with prefix, IPv6 (1 or 0).
# Environment: DBUS_SYSTEM_BUS_ADDRESS, the private bus.
set -eu
dir=$1
link=$2
address=$3
ipv6=$4

ip link set lo up
if [ -d /proc/sys/net/ipv6 ]; then
  if [ "$ipv6" = 1 ]; then
    # No duplicate address detection: the link-local address is usable at once
    # and avahi announces on IPv6 from the start instead of a second later.
    echo 0 > /proc/sys/net/ipv6/conf/all/accept_dad
    echo 0 > /proc/sys/net/ipv6/conf/default/accept_dad
  else
    echo 1 > /proc/sys/net/ipv6/conf/all/disable_ipv6
    echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6
  fi
fi
ip link add "$link" type veth peer name "${link}p"
ip addr add "$address" dev "$link"
ip link set "${link}p" up
ip link set "$link" up

# avahi-daemon insists on /run/avahi-daemon (pid file, socket) and reads the
# static services and hosts of /etc/avahi. A tmpfs over /run and empty stand-ins
# for those, in this mount namespace only, keep it apart from a system avahi.
mount -t tmpfs -o mode=0755,size=1m kestro-mdns /run
[ -d /etc/avahi/services ] && mount --bind "$dir/services" /etc/avahi/services
[ -f /etc/avahi/hosts ] && mount --bind "$dir/hosts" /etc/avahi/hosts

exec avahi-daemon -f "$dir/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title
