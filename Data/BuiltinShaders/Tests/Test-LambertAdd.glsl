#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4velmo_ObjectToWorld[4];
uniform highp vec4 hlslcc_mtx4x4velmo_MatrixVP[4];
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
out highp vec3 vs_NORMAL0;
out highp vec3 vs_TEXCOORD0;
vec4 u_xlat0;
vec4 u_xlat1;
void main()
{
    u_xlat0 = in_POSITION0.yyyy * hlslcc_mtx4x4velmo_ObjectToWorld[1];
    u_xlat0 = hlslcc_mtx4x4velmo_ObjectToWorld[0] * in_POSITION0.xxxx + u_xlat0;
    u_xlat0 = hlslcc_mtx4x4velmo_ObjectToWorld[2] * in_POSITION0.zzzz + u_xlat0;
    u_xlat0 = u_xlat0 + hlslcc_mtx4x4velmo_ObjectToWorld[3];
    vs_TEXCOORD0 = u_xlat0.xyz;
    u_xlat1 = u_xlat0.yyyy * hlslcc_mtx4x4velmo_MatrixVP[1];
    u_xlat1 = hlslcc_mtx4x4velmo_MatrixVP[0] * u_xlat0.xxxx + u_xlat1;
    u_xlat1 = hlslcc_mtx4x4velmo_MatrixVP[2] * u_xlat0.zzzz + u_xlat1;
    gl_Position = hlslcc_mtx4x4velmo_MatrixVP[3] * u_xlat0.wwww + u_xlat1;
    vs_NORMAL0 = hlslcc_mtx4x4velmo_ObjectToWorld[0].xyz * in_NORMAL0.xxx;
    vs_NORMAL0 = hlslcc_mtx4x4velmo_ObjectToWorld[1].xyz * in_NORMAL0.yyy + vs_NORMAL0;
    vs_NORMAL0 = hlslcc_mtx4x4velmo_ObjectToWorld[2].xyz * in_NORMAL0.zzz + vs_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform mediump vec4 _Color;
uniform mediump vec4 _LightColor0;
uniform highp vec4 _WorldSpaceLightPos0;
in highp vec3 vs_NORMAL0;
in highp vec3 vs_TEXCOORD0;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    // Towards the light: its direction (w 0) or from the fragment to its position (w 1).
    highp vec3 towards = _WorldSpaceLightPos0.xyz - vs_TEXCOORD0 * _WorldSpaceLightPos0.w;
    highp float nDotL = max(0.0, dot(normalize(vs_NORMAL0), normalize(towards)));
    SV_Target0 = vec4(_Color.rgb * _LightColor0.rgb * nDotL, 0.0);
}
#endif
