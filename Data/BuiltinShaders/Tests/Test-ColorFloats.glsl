#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4velmo_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4velmo_MatrixVP[4];
in highp vec4 in_POSITION0;
vec4 u_xlat0;
vec4 u_xlat1;
void main()
{
    u_xlat0 = in_POSITION0.yyyy * hlslcc_mtx4x4velmo_ObjectToWorld[1];
    u_xlat0 = hlslcc_mtx4x4velmo_ObjectToWorld[0] * in_POSITION0.xxxx + u_xlat0;
    u_xlat0 = hlslcc_mtx4x4velmo_ObjectToWorld[2] * in_POSITION0.zzzz + u_xlat0;
    u_xlat0 = u_xlat0 + hlslcc_mtx4x4velmo_ObjectToWorld[3];
    u_xlat1 = u_xlat0.yyyy * hlslcc_mtx4x4velmo_MatrixVP[1];
    u_xlat1 = hlslcc_mtx4x4velmo_MatrixVP[0] * u_xlat0.xxxx + u_xlat1;
    u_xlat1 = hlslcc_mtx4x4velmo_MatrixVP[2] * u_xlat0.zzzz + u_xlat1;
    gl_Position = hlslcc_mtx4x4velmo_MatrixVP[3] * u_xlat0.wwww + u_xlat1;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump float _Cutoff;
uniform mediump vec4 _Color;
uniform mediump float _Brightness;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    if (_Color.a < _Cutoff)
        discard;
    SV_Target0 = vec4(_Color.rgb * _Brightness, _Color.a);
}
#endif
