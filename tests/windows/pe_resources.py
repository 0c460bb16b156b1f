"""Reads the resources of a Windows program file (PE32+) without Windows: the tree of
types, names and languages, the version resource and the icon groups. Only what the
setup test needs to check what Explorer and the list of installed programs will show."""
import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16


class PeError(Exception):
    pass


def resources(data):
    """{(type, name, language): bytes} for every resource with a numeric type and name."""
    if data[:2] != b"MZ":
        raise PeError("no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        raise PeError("not a 64-bit program")
    directories = struct.unpack_from("<I", data, optional + 108)[0]
    if directories <= 2:
        return {}
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    table = [struct.unpack_from("<8xIIII", data, optional + optional_size + 40 * i) for i in range(sections)]

    def offset(rva):
        for size, address, raw_size, raw in table:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise PeError("address 0x%x is in no section" % rva)

    base = offset(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", data, base + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if not name & 0x80000000:
                yield name, target

    found = {}
    for kind, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            for language, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                start = offset(rva)
                found[(kind, name, language)] = data[start:start + size]
    return found


def _align(position):
    return (position + 3) & ~3


def _version_node(data, position):
    """One node of VS_VERSIONINFO: (key, value bytes, value is text, children, end)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, position)
    end = position + length
    key_end = position + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[position + 6:key_end].decode("utf-16-le")
    value_start = _align(key_end + 2)
    value_size = value_length * 2 if is_text else value_length
    value = data[value_start:value_start + value_size]
    children, child = [], _align(value_start + value_size)
    while child < end:
        node = _version_node(data, child)
        children.append(node)
        child = _align(node[4])
    return key, value, is_text, children, end


def version_info(data):
    """(file version, product version, {string name: text}) of a VS_VERSIONINFO block;
    each version is a tuple of four numbers."""
    key, fixed, _, children, _ = _version_node(data, 0)
    if key != "VS_VERSION_INFO":
        raise PeError("the version resource is %r" % key)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
    if signature != 0xFEEF04BD:
        raise PeError("no fixed file information")

    def four(ms, ls):
        return ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF

    strings = {}
    for name, _, _, tables, _ in children:
        if name != "StringFileInfo":
            continue
        for _, _, _, values, _ in tables:
            for value_name, value, _, _, _ in values:
                strings[value_name] = value.decode("utf-16-le").rstrip("\0")
    return four(file_ms, file_ls), four(product_ms, product_ls), strings


def icon_group(data):
    """[(width, height, icon id)] of a GRPICONDIR; a width or height of 256 is stored as 0."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise PeError("not an icon group")
    group = []
    for i in range(count):
        width, height, _, _, _, _, _, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        group.append((width or 256, height or 256, icon_id))
    return group
