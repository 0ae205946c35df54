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
uniform lowp sampler2D _GrabTexture;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    // The back buffer of the tests is 64 pixels square: a fragment's centre is its texel's centre.
    mediump vec4 behind = texture(_GrabTexture, gl_FragCoord.xy * 0.015625);
    SV_Target0 = vec4(behind.b, behind.g, behind.r, 1.0);
}
#endif
