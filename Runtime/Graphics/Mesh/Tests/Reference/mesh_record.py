#!/usr/bin/env python3
"""Mesh records (the streamed form of a Mesh object, little-endian) from the field tables, with struct only.

    mesh_record.py read <file>    prints "key value" lines summarising the record in <file>
    mesh_record.py write <file>   writes the record of a fixed mesh: "pyTriangle", one triangle of three
                                  positions (0,0,0) (1,0,0) (0,1,0) with 16-bit indices 0 1 2
"""
import zlib
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, fmt):
        values = struct.unpack_from('<' + fmt, self.data, self.pos)
        self.pos += struct.calcsize('<' + fmt)
        return values if len(values) > 1 else values[0]

    def align(self):
        self.pos = (self.pos + 3) & ~3

    def bytes_array(self):
        n = self.take('i')
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        self.align()
        return out

    def string(self):
        text = self.bytes_array()
        return text.decode('utf-8')


def read_packed(r, kind):
    items = r.take('I')
    vector = {'items': items}
    if kind == 'float':
        vector['range'], vector['start'] = r.take('ff')
    vector['bytes'] = len(r.bytes_array())
    if kind != 'quat':
        vector['bits'] = r.take('B')
        r.align()
    return vector


def read_mesh(data):
    r = Reader(data)
    mesh = {'name': r.string()}
    mesh['submeshes'] = [dict(zip(('firstByte', 'indexCount', 'topology', 'baseVertex', 'firstVertex', 'vertexCount'),
                                  r.take('IIiIII')), aabb=r.take('6f')) for _ in range(r.take('i'))]
    r.align()
    shapes = {}
    shapes['vertices'] = [r.take('9fI') for _ in range(r.take('i'))]
    r.align()
    frames = []
    for _ in range(r.take('i')):
        frames.append(r.take('II??'))
        r.align()
    shapes['frames'] = frames
    r.align()
    channels = []
    for _ in range(r.take('i')):
        name = r.string()
        channels.append([name] + list(r.take('Iii')))
    shapes['channels'] = channels
    r.align()
    shapes['fullWeights'] = [r.take('f') for _ in range(r.take('i'))]
    r.align()
    mesh['shapes'] = shapes
    mesh['bindposes'] = [r.take('16f') for _ in range(r.take('i'))]
    r.align()
    mesh['boneNameHashes'] = [r.take('I') for _ in range(r.take('i'))]
    r.align()
    mesh['rootBoneNameHash'] = r.take('I')
    mesh['compression'], mesh['readable'], mesh['keepVertices'], mesh['keepIndices'] = r.take('B???')
    r.align()
    mesh['indexFormat'] = r.take('i')
    mesh['indexBuffer'] = list(r.bytes_array())
    mesh['skin'] = [r.take('4f4i') for _ in range(r.take('i'))]
    r.align()
    vertex = {'channelMask': r.take('I'), 'vertexCount': r.take('I')}
    vertex['channels'] = [r.take('4B') for _ in range(r.take('i'))]
    r.align()
    vertex['data'] = list(r.bytes_array())
    r.align()
    mesh['vertexData'] = vertex
    kinds = ['float', 'float', 'float', 'float', 'int', 'int', 'int', 'float', 'int', 'int']
    names = ['vertices', 'uv', 'normals', 'tangents', 'weights', 'normalSigns', 'tangentSigns', 'floatColors',
             'boneIndices', 'triangles']
    mesh['compressed'] = {name: read_packed(r, kind) for name, kind in zip(names, kinds)}
    mesh['compressed']['uvInfo'] = r.take('I')
    mesh['localAABB'] = r.take('6f')
    mesh['usageFlags'] = r.take('i')
    mesh['bakedConvex'] = len(r.bytes_array())
    mesh['bakedTriangles'] = len(r.bytes_array())
    mesh['end'], mesh['size'] = r.pos, len(data)
    return mesh


def align(out):
    out += b'\0' * (-len(out) % 4)


def write_mesh():
    out = bytearray()

    def array(data):
        out.extend(struct.pack('<i', len(data)) + data)
        align(out)

    array(b'pyTriangle')
    out += struct.pack('<i', 1) + struct.pack('<IIiIII', 0, 3, 0, 0, 0, 3) + struct.pack('<6f', 0.5, 0.5, 0, 0.5, 0.5, 0)
    for _ in range(4):  # blend shapes: vertices, frames, channels, full weights
        out += struct.pack('<i', 0)
    out += struct.pack('<i', 0)  # bind poses
    out += struct.pack('<i', 0)  # bone name hashes
    out += struct.pack('<I', 0) + struct.pack('<B???', 0, True, False, False)
    out += struct.pack('<i', 0)  # 16-bit indices
    array(struct.pack('<3H', 0, 1, 2))
    out += struct.pack('<i', 0)  # no bone weights
    out += struct.pack('<II', 1, 3)
    out += struct.pack('<i', 8) + bytes([0, 0, 0, 3]) + bytes(4 * 7)
    array(struct.pack('<9f', 0, 0, 0, 1, 0, 0, 0, 1, 0))
    for kind in ['float', 'float', 'float', 'float', 'int', 'int', 'int', 'float', 'int', 'int']:
        out += struct.pack('<I', 0)
        if kind == 'float':
            out += struct.pack('<ff', 0, 0)
        out += struct.pack('<i', 0) + struct.pack('<B', 0)
        align(out)
    out += struct.pack('<I', 0)
    out += struct.pack('<6f', 0.5, 0.5, 0, 0.5, 0.5, 0) + struct.pack('<i', 0)
    out += struct.pack('<ii', 0, 0)
    return bytes(out)


if __name__ == '__main__':
    mode, path = sys.argv[1], sys.argv[2]
    if mode == 'read':
        with open(path, 'rb') as f:
            m = read_mesh(f.read())
        v = m['vertexData']
        lines = {
            'name': m['name'], 'submeshes': len(m['submeshes']),
            'submesh1': ' '.join(str(x) for x in m['submeshes'][-1].values() if not isinstance(x, tuple)),
            'shapeChannels': ' '.join(c[0] for c in m['shapes']['channels']),
            'shapeFrames': len(m['shapes']['frames']), 'shapeVertices': len(m['shapes']['vertices']),
            'bindposes': len(m['bindposes']), 'bindpose1_e03': m['bindposes'][1][3] if len(m['bindposes']) > 1 else 0,
            'indexFormat': m['indexFormat'], 'indexBytes': len(m['indexBuffer']),
            'indexCrc': zlib.crc32(bytes(m['indexBuffer'])), 'skin': len(m['skin']),
            'channelMask': v['channelMask'], 'vertexCount': v['vertexCount'],
            'channels': ' '.join('%d,%d,%d,%d' % c for c in v['channels']),
            'dataBytes': len(v['data']), 'dataCrc': zlib.crc32(bytes(v['data'])),
            'compressedVertices': m['compressed']['vertices']['items'],
            'compressedTriangles': m['compressed']['triangles']['items'],
            'uvInfo': m['compressed']['uvInfo'], 'readEnd': m['end'], 'size': m['size'],
        }
        for key, value in lines.items():
            print(key, value)
    else:
        with open(path, 'wb') as f:
            f.write(write_mesh())
